import { useState } from 'react';
import { keepPreviousData, useQuery } from '@tanstack/react-query';

import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Dialog } from '@/components/Dialog';
import { SearchInput } from '@/components/SearchInput';
import { Pager } from '@/components/Pager';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { isApiError } from '@/core/api';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { registrationSearchKey, searchRegistrations, type LedgerRegistration } from '@/services/payments.service';
import { balanceBadgeText, classOptions, levelOptions, pickerSearchEnabled, registrationLine } from './payment-rules';

const ALL = 'all';

export interface SelectRegistrationDialogProps {
  schoolId: string;
  yearId: string | null;
  onClose: () => void;
  /** The chosen registration; the picker closes. */
  onPick: (registration: LedgerRegistration) => void;
}

/**
 * "Sélectionner un élève": finds an active registration of the year by number or name, or by
 * level and class. Mounted when opened, so every opening starts from an empty search.
 */
export function SelectRegistrationDialog({ schoolId, yearId, onClose, onPick }: SelectRegistrationDialogProps) {
  const [search, setSearch] = useState('');
  const [level, setLevel] = useState('');
  const [classroomId, setClassroomId] = useState('');
  const [page, setPage] = useState(1);

  const classes = useQuery({
    queryKey: classroomsAllKey(schoolId),
    queryFn: () => listAllClassrooms(schoolId),
    staleTime: 0,
  });
  const classList = classes.data?.items ?? [];
  const enabled = pickerSearchEnabled(search, level, classroomId);
  const criteria = { yearId, level, classroomId, search: search.trim(), page };
  const results = useQuery({
    queryKey: registrationSearchKey(schoolId, criteria),
    queryFn: () => searchRegistrations(schoolId, criteria),
    enabled,
    staleTime: 0,
    gcTime: 0,
    placeholderData: keepPreviousData,
  });

  const changeSearch = (text: string) => {
    setSearch(text);
    setPage(1);
  };
  const changeLevel = (value: string) => {
    setLevel(value === ALL ? '' : value);
    setClassroomId('');
    setPage(1);
  };
  const changeClass = (value: string) => {
    setClassroomId(value === ALL ? '' : value);
    setPage(1);
  };

  const items = results.data?.items ?? [];
  const totalPages = results.data?.view?.totalPages ?? 1;

  let list;
  if (!enabled) {
    list = (
      <p className="py-8 text-center text-sm text-slate-500">
        Commencez une recherche ou sélectionnez un filtre pour afficher les élèves.
      </p>
    );
  } else if (results.isPending) {
    list = (
      <div className="flex flex-col gap-2" aria-busy="true">
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} className="h-14 w-full" />
        ))}
      </div>
    );
  } else if (results.isError) {
    list = (
      <Alert tone="danger">
        {isApiError(results.error) && results.error.message ? results.error.message : "Une erreur s'est produite"}
      </Alert>
    );
  } else if (items.length === 0) {
    list = <p className="py-8 text-center text-sm text-slate-500">Aucun élève trouvé.</p>;
  } else {
    list = (
      <ul className="flex flex-col gap-2" aria-label="Élèves trouvés">
        {items.map((registration) => (
          <li key={registration.id}>
            <button
              type="button"
              onClick={() => onPick(registration)}
              className="flex w-full items-center justify-between gap-3 rounded-md border border-slate-200 px-3 py-2 text-left hover:border-brand-300 hover:bg-brand-50 focus-visible:outline-2 focus-visible:outline-brand-500"
            >
              <span className="min-w-0">
                <span className="block truncate font-medium text-slate-900">{registration.student.fullname}</span>
                <span className="block truncate text-xs text-slate-500">{registrationLine(registration)}</span>
              </span>
              <Badge tone={registration.remaining > 0 ? 'warning' : 'success'}>{balanceBadgeText(registration.remaining)}</Badge>
            </button>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Sélectionner un élève"
      description="Recherchez par matricule / numéro EducMaster ou par nom, ou filtrez par niveau et classe."
      size="lg"
    >
      <div className="flex flex-col gap-4 pb-3">
        <div className="flex flex-col gap-2 sm:flex-row">
          <SearchInput
            className="flex-1"
            autoFocus
            value={search}
            onChange={(event) => changeSearch(event.target.value)}
            placeholder="Matricule, N° EducMaster ou nom..."
            aria-label="Rechercher un élève"
          />
          <Select
            aria-label="Niveau"
            className="sm:w-40"
            value={level || ALL}
            onValueChange={changeLevel}
            options={[{ value: ALL, label: 'Tous niveaux' }, ...levelOptions(classList)]}
          />
          <Select
            aria-label="Classe"
            className="sm:w-44"
            value={classroomId || ALL}
            onValueChange={changeClass}
            options={[{ value: ALL, label: 'Toutes classes' }, ...classOptions(classList, level)]}
          />
        </div>
        {list}
        {enabled && totalPages > 1 ? (
          <Pager page={page} totalPages={totalPages} onPageChange={setPage} disabled={results.isFetching} />
        ) : null}
      </div>
    </Dialog>
  );
}
