import { useEffect, useId, useRef, useState } from 'react';
import { useQuery, type QueryKey } from '@tanstack/react-query';
import { ChevronDown, X } from 'lucide-react';
import { cn } from './cn';
import { Input } from './Input';
import { Skeleton } from './Skeleton';

/** How long the typed term rests before it is searched. */
export const TEACHER_SEARCH_DEBOUNCE_MS = 300;
/** The picker's results stay fresh this long. */
export const TEACHER_SEARCH_STALE_MS = 30_000;

const SEARCH_PLACEHOLDER = 'Tapez pour rechercher...';

/** What the picker shows of a teacher; `id` is the teacher's membership id. */
export interface TeacherOption {
  id: string;
  fullname: string;
  email?: string | null;
}

/** Where the picker reads its results: the query key and the call, per school and typed term. */
export interface TeacherSearchSource<T extends TeacherOption> {
  key: (schoolId: string, term: string) => QueryKey;
  search: (schoolId: string, term: string) => Promise<{ items: T[] }>;
}

export interface TeacherAsyncSelectProps<T extends TeacherOption> {
  source: TeacherSearchSource<T>;
  /** The school whose teachers are searched; nothing is read without one. */
  schoolId: string | null | undefined;
  /** The chosen teacher's membership id, or empty. */
  value: string;
  /** Called with (id, teacher) on a choice, and with ('', undefined) when cleared. */
  onChange: (membershipId: string, teacher?: T) => void;
  placeholder?: string;
  disabled?: boolean;
  /** Accessible name of the box. */
  'aria-label'?: string;
  id?: string;
}

/** A searchable picker of the school's teachers. */
export function TeacherAsyncSelect<T extends TeacherOption>({
  source,
  schoolId,
  value,
  onChange,
  placeholder = 'Rechercher un enseignant...',
  disabled = false,
  'aria-label': ariaLabel,
  id,
}: TeacherAsyncSelectProps<T>) {
  const rootRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [term, setTerm] = useState('');
  const [debounced, setDebounced] = useState('');
  // The teacher last chosen here, shown while the value stays the same.
  const [chosen, setChosen] = useState<T | null>(null);

  useEffect(() => {
    const timer = setTimeout(() => setDebounced(term.trim()), TEACHER_SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [term]);

  const results = useQuery({
    queryKey: source.key(schoolId ?? '', debounced),
    queryFn: () => source.search(schoolId ?? '', debounced),
    enabled: open && !!schoolId,
    staleTime: TEACHER_SEARCH_STALE_MS,
  });
  const items = results.data?.items ?? [];

  // A click anywhere outside the picker closes its panel.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: MouseEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPointerDown);
    return () => document.removeEventListener('mousedown', onPointerDown);
  }, [open]);

  const shown = value === '' ? null : chosen?.id === value ? chosen : (items.find((teacher) => teacher.id === value) ?? null);

  const choose = (teacher: T) => {
    setChosen(teacher);
    setOpen(false);
    setTerm('');
    setDebounced('');
    onChange(teacher.id, teacher);
  };

  const clear = () => {
    setChosen(null);
    onChange('', undefined);
  };

  return (
    <div ref={rootRef} className="relative">
      <div
        className={cn(
          'flex h-10 w-full items-center rounded-md border border-slate-300 bg-white text-sm shadow-xs',
          disabled && 'cursor-not-allowed bg-slate-100 text-slate-500',
        )}
      >
        <button
          type="button"
          id={id}
          className="flex h-full min-w-0 flex-1 items-center rounded-md px-3 text-left focus-visible:outline-2 focus-visible:outline-brand-500 disabled:cursor-not-allowed"
          aria-haspopup="listbox"
          aria-expanded={open}
          aria-label={ariaLabel}
          disabled={disabled}
          onClick={() => setOpen((current) => !current)}
        >
          <span className={cn('min-w-0 flex-1 truncate', !shown && 'text-slate-400')}>
            {shown ? shown.fullname : placeholder}
          </span>
        </button>
        {shown && !disabled ? (
          <button
            type="button"
            className="mr-1 flex size-7 items-center justify-center rounded text-slate-500 hover:bg-slate-100"
            aria-label="Effacer la sélection"
            onClick={clear}
          >
            <X className="size-4" aria-hidden />
          </button>
        ) : null}
        <ChevronDown className="mr-3 size-4 shrink-0 text-slate-500" aria-hidden />
      </div>

      {open ? (
        <div className="absolute z-40 mt-1 w-full rounded-md border border-slate-200 bg-white p-2 shadow-lg">
          <Input
            autoFocus
            value={term}
            onChange={(event) => setTerm(event.target.value)}
            placeholder={SEARCH_PLACEHOLDER}
            aria-label={SEARCH_PLACEHOLDER}
            aria-controls={listId}
            onKeyDown={(event) => {
              if (event.key === 'Escape') setOpen(false);
            }}
          />
          <div className="mt-2 max-h-64 overflow-y-auto">
            {results.isLoading ? (
              <div className="space-y-2 p-1" aria-busy="true">
                {[0, 1, 2].map((row) => (
                  <Skeleton key={row} className="h-9 w-full" />
                ))}
              </div>
            ) : items.length === 0 ? (
              <p className="px-2 py-4 text-center text-sm text-slate-500">
                {debounced !== '' ? 'Aucun enseignant trouvé' : 'Tapez pour rechercher un enseignant'}
              </p>
            ) : (
              <ul id={listId} role="listbox" aria-label="Enseignants">
                {items.map((teacher) => {
                  const selected = teacher.id === value;
                  return (
                    <li
                      key={teacher.id}
                      role="option"
                      aria-selected={selected}
                      tabIndex={0}
                      onClick={() => choose(teacher)}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter' || event.key === ' ') {
                          event.preventDefault();
                          choose(teacher);
                        }
                      }}
                      className={cn(
                        'cursor-pointer rounded px-2 py-1.5 outline-none hover:bg-brand-50 focus-visible:bg-brand-50',
                        selected && 'bg-brand-50 font-medium text-brand-800',
                      )}
                    >
                      <span className="block truncate text-sm text-slate-900">{teacher.fullname}</span>
                      <span className="block truncate text-xs text-slate-500">{teacher.email}</span>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
        </div>
      ) : null}
    </div>
  );
}
