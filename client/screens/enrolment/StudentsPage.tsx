import { useMemo, useState } from 'react';
import { keepPreviousData, useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { FileDown, FileSpreadsheet, ListChecks, RefreshCw } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card } from '@/components/Card';
import { EmptyState } from '@/components/EmptyState';
import { FormField } from '@/components/FormField';
import { SearchInput } from '@/components/SearchInput';
import { Pager } from '@/components/Pager';
import { Select } from '@/components/Select';
import { Table, type TableColumn } from '@/components/Table';
import { formatDate } from '@/core/dates';
import { SchoolYearPage } from '../SchoolYearPage';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import {
  downloadAllStudents,
  downloadStudentList,
  listStudents,
  schoolStudentsKey,
  type StudentListRow,
} from '@/services/registrations.service';
import {
  classListFileName,
  classOfGroup,
  DEFAULT_PAGE_SIZE,
  groupClasses,
  groupOptionLabel,
  orDash,
  PAGE_SIZES,
  pupilCount,
  runningNumber,
  schoolListFileName,
  sectionOptionLabel,
} from './class-list-rules';
import { errorText, EXPORT_ERROR } from './registration-rules';

/** The class list: the pupils of one class with their birth data and parent contact, and the exports. */
export default function StudentsPage() {
  return (
    <SchoolYearPage
      title="Liste des élèves"
      caption="Liste des élèves"
      accentedTexts
      invalidateKeys={[['school-students'], ['classrooms']]}
    >
      {({ schoolId, schoolName, yearId }) => (
        <ClassList key={schoolId} schoolId={schoolId} schoolName={schoolName} yearId={yearId} />
      )}
    </SchoolYearPage>
  );
}

function ClassList({ schoolId, schoolName, yearId }: { schoolId: string; schoolName: string | null; yearId: string | null }) {
  const classes = useQuery({ queryKey: classroomsAllKey(schoolId), queryFn: () => listAllClassrooms(schoolId) });
  const groups = useMemo(() => groupClasses(classes.data?.items ?? []), [classes.data]);
  const [groupKey, setGroupKey] = useState('');
  const [classroomId, setClassroomId] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState<number>(DEFAULT_PAGE_SIZE);
  const [shownYear, setShownYear] = useState(yearId);
  if (shownYear !== yearId) {
    setShownYear(yearId);
    setPage(1);
  }

  const group = groups.find((g) => g.key === groupKey);
  const classroom = group?.classes.find((c) => c.id === classroomId);

  const chooseGroup = (key: string) => {
    setGroupKey(key);
    setClassroomId(classOfGroup(groups.find((g) => g.key === key)));
    setSearch('');
    setPage(1);
  };
  const chooseClass = (id: string) => {
    setClassroomId(id);
    setSearch('');
    setPage(1);
  };

  const list = useQuery({
    queryKey: schoolStudentsKey(schoolId, yearId, classroom?.id ?? null, search.trim(), page, pageSize),
    queryFn: () => listStudents(schoolId, { yearId, classroomId: classroom!.id, search, page, limit: pageSize }),
    enabled: classroom !== undefined,
    staleTime: 0,
    gcTime: 0,
    retry: false,
    placeholderData: keepPreviousData,
  });
  const data = list.isError ? undefined : list.data;
  const totalItems = data?.view?.totalItems ?? 0;
  const totalPages = data?.view?.totalPages ?? 1;

  const exportClass = useMutation({
    mutationFn: () => downloadStudentList(schoolId, classroom!.id, yearId, classListFileName(classroom!.fullName)),
    onSuccess: () => toast.success('Liste des élèves exportée'),
    onError: (error) => toast.error(errorText(error, EXPORT_ERROR)),
  });
  const exportSchool = useMutation({
    mutationFn: () => downloadAllStudents(schoolId, yearId, schoolListFileName(schoolName)),
    onSuccess: () => toast.success('Liste complète exportée (CSV)'),
    onError: (error) => toast.error(errorText(error, EXPORT_ERROR)),
  });

  const columns = useMemo<TableColumn<StudentListRow>[]>(
    () => [
      { id: 'number', header: '#', numeric: true, cell: (_row, index) => runningNumber(page, pageSize, index) },
      { id: 'name', header: 'Nom & prénom', cell: (row) => <span className="font-medium text-slate-900">{row.fullname}</span> },
      { id: 'birthAt', header: 'Date de naissance', cell: (row) => (row.birthAt ? formatDate(row.birthAt) || '—' : '—') },
      { id: 'birthIn', header: 'Lieu de naissance', cell: (row) => orDash(row.birthIn) },
      { id: 'matricule', header: 'Matricule', cell: (row) => orDash(row.matricule) },
      { id: 'parent', header: 'Parent', cell: (row) => orDash(row.parentName) },
      { id: 'contact', header: 'Contact', cell: (row) => orDash(row.parentPhone) },
    ],
    [page, pageSize],
  );

  return (
    <Card className="flex flex-col gap-4 p-4 sm:p-5">
      <div className="flex flex-col gap-3 lg:flex-row lg:items-end lg:justify-between">
        <div className="flex flex-col gap-3 sm:flex-row sm:items-end">
          <FormField label="Classe" className="sm:w-64">
            <Select
              value={groupKey}
              onValueChange={chooseGroup}
              placeholder={classes.isPending ? 'Chargement...' : 'Sélectionner une classe'}
              disabled={classes.isPending}
              options={groups.map((g) => ({ value: g.key, label: groupOptionLabel(g) }))}
            />
          </FormField>
          {group && group.classes.length > 1 ? (
            <FormField label="Groupe" className="sm:w-48">
              <Select
                value={classroomId ?? ''}
                onValueChange={chooseClass}
                placeholder="Sélectionner un groupe"
                options={group.classes.map((c) => ({ value: c.id, label: sectionOptionLabel(c) }))}
              />
            </FormField>
          ) : null}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <SearchInput
            className="w-full sm:w-72"
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              setPage(1);
            }}
            disabled={!classroom}
            placeholder="Rechercher un eleve (nom ou matricule)..."
            aria-label="Rechercher un eleve (nom ou matricule)"
          />
          <Button
            variant="secondary"
            size="icon"
            disabled={!classroom}
            onClick={() => void list.refetch()}
            aria-label="Actualiser"
            title="Actualiser"
          >
            <RefreshCw aria-hidden className={list.isFetching ? 'animate-spin' : undefined} />
          </Button>
          <Button
            variant="secondary"
            disabled={!classroom}
            loading={exportClass.isPending}
            loadingText="Génération..."
            onClick={() => exportClass.mutate()}
          >
            <FileDown aria-hidden />
            Exporter PDF
          </Button>
          <Button
            variant="secondary"
            loading={exportSchool.isPending}
            loadingText="Génération..."
            onClick={() => exportSchool.mutate()}
            title="Exporter tous les élèves de l'école (groupés par classe) en CSV"
          >
            <FileSpreadsheet aria-hidden />
            Exporter tout (CSV)
          </Button>
        </div>
      </div>

      {!classroom ? (
        <EmptyState
          icon={<ListChecks />}
          className="rounded-lg border border-dashed border-slate-300"
          {...(group && group.classes.length > 1
            ? {
                title: 'Sélectionnez un groupe',
                description: 'Cette classe comporte plusieurs groupes. Choisissez le groupe à afficher.',
              }
            : { title: 'Sélectionnez une classe', description: 'Choisissez une classe pour afficher la liste de ses élèves.' })}
        />
      ) : (
        <>
          <div className="flex items-baseline justify-between gap-2">
            <h2 className="text-base font-semibold text-slate-900">{classroom.fullName}</h2>
            <span className="text-sm text-slate-500">{pupilCount(totalItems)}</span>
          </div>
          <Table
            label={`Élèves de ${classroom.fullName}`}
            columns={columns}
            rows={data?.items}
            rowKey={(row) => row.id}
            loading={list.isPending}
            busy={list.isFetching && !list.isPending}
            empty={{ title: 'Aucun élève trouvé.' }}
          />
          <div className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
            <div className="flex items-center gap-2 text-sm text-slate-600">
              <span>Afficher</span>
              <Select
                value={String(pageSize)}
                onValueChange={(value) => {
                  setPageSize(Number(value));
                  setPage(1);
                }}
                aria-label="Nombre d'élèves par page"
                className="h-8 w-20"
                options={PAGE_SIZES.map((size) => ({ value: String(size), label: String(size) }))}
              />
              <span>sur {totalItems} élève(s)</span>
            </div>
            <Pager
              page={page}
              totalPages={totalPages}
              onPageChange={setPage}
              previousLabel="Precedent"
              nextLabel="Suivant"
              className="pt-0"
            />
          </div>
        </>
      )}
    </Card>
  );
}
