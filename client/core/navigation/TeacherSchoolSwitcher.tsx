import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Building2, Check, ChevronsUpDown } from 'lucide-react';
import { cn } from '@/components/cn';
import { useTeacherSchoolStore } from './teacher-school.store';

/** Shown in the teacher menu when the teacher works in more than one school. */
export function TeacherSchoolSwitcher() {
  const schools = useTeacherSchoolStore((state) => state.schools);
  const selectedId = useTeacherSchoolStore((state) => state.selectedSchoolId);
  const selectSchool = useTeacherSchoolStore((state) => state.selectSchool);
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  if (schools.length <= 1) return null;
  const current = schools.find((school) => school.id === selectedId);

  const choose = (schoolId: string) => {
    selectSchool(schoolId);
    setOpen(false);
    // Stale, not refetched now: the new school's read starts by itself under its own key.
    void queryClient.invalidateQueries({ queryKey: ['teacher-dashboard'], refetchType: 'none' });
  };

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        onClick={() => setOpen((value) => !value)}
        aria-expanded={open}
        aria-haspopup="listbox"
        aria-label={`École : ${current?.name ?? 'Sélectionner'}`}
        className="flex w-full items-center gap-2 rounded-md border border-white/20 bg-white/10 px-3 py-2 text-left text-sm hover:bg-white/15"
      >
        <Building2 className="size-4 shrink-0 text-brand-200" aria-hidden />
        <span className="min-w-0 flex-1 truncate font-medium">{current?.name ?? 'Sélectionner'}</span>
        <ChevronsUpDown className="size-4 shrink-0 text-brand-200" aria-hidden />
      </button>
      {open ? (
        <ul
          role="listbox"
          aria-label="Écoles"
          className="absolute inset-x-0 top-full z-10 mt-1 max-h-64 overflow-y-auto rounded-md border border-slate-200 bg-white p-1 text-slate-800 shadow-lg"
        >
          {schools.map((school) => {
            const selected = school.id === selectedId;
            return (
              <li key={school.id} role="option" aria-selected={selected}>
                <button
                  type="button"
                  onClick={() => choose(school.id)}
                  className={cn(
                    'flex w-full items-center gap-2 rounded-sm px-2 py-2 text-left text-sm hover:bg-brand-50',
                    selected && 'font-semibold text-brand-700',
                  )}
                >
                  <span className="min-w-0 flex-1 truncate">{school.name}</span>
                  {selected ? <Check className="size-4 shrink-0" aria-hidden /> : null}
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
    </div>
  );
}
