import { useEffect, useMemo, useState } from 'react';
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Plus, RotateCcw, Users } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { RowActions } from '@/components/RowActions';
import { Card, Page } from '@/components/Card';
import { ColumnMenu, useColumnVisibility } from '@/components/ColumnMenu';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { SearchInput } from '@/components/SearchInput';
import { Table, type TableColumn } from '@/components/Table';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { isOfflinePending, removeOrQueue } from '@/core/query-cache';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import {
  CLASSROOMS_PAGE_SIZE,
  classroomChangeKeys,
  classroomsKey,
  classroomsPageKey,
  deleteClassroom,
  listClassrooms,
  type Classroom,
} from '@/services/classrooms.service';
import { cycleBadge } from './classroom-rules';
import { ClassroomFormDialog } from './ClassroomFormDialog';
import { GroupManagerDialog } from './GroupManagerDialog';
import { errorText } from './errors';

const LIST_ERROR = "Une erreur s'est produite lors du chargement des classes";

/** The management page of a school's classes: the paged table and the class dialogs. */
export default function ClassroomsPage() {
  usePageTitle('Classes');
  useDocumentTitle('Classes');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;

  return (
    <Page>
      <SchoolPageFrame caption="Gestion des classes" context={context} accentedTexts invalidateKeys={[['classrooms']]}>
        {schoolId ? <ClassroomsTable key={schoolId} schoolId={schoolId} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

type Dialogs =
  | { kind: 'none' }
  | { kind: 'create' }
  | { kind: 'edit'; classroom: Classroom }
  | { kind: 'delete'; classroom: Classroom }
  | { kind: 'groups'; classroom: Classroom };

function ClassroomsTable({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialogs>({ kind: 'none' });
  const close = () => setDialog({ kind: 'none' });

  const filters = { search, pagination: { page, limit: CLASSROOMS_PAGE_SIZE } };
  const list = useQuery({
    queryKey: classroomsPageKey(schoolId, filters),
    queryFn: () => listClassrooms(schoolId, { search, page, limit: CLASSROOMS_PAGE_SIZE }),
    // The previous rows and pager stay while the next page or search is read.
    placeholderData: keepPreviousData,
  });

  useEffect(() => {
    if (!list.isError) return;
    console.error(list.error);
    toast.error(LIST_ERROR);
  }, [list.isError, list.error]);

  const columns = useMemo<TableColumn<Classroom>[]>(
    () => [
      {
        id: 'name',
        header: 'Classe',
        cell: (row) => (
          <span className="inline-flex items-center gap-2">
            <span className="font-semibold text-slate-900">{row.name}</span>
            {isOfflinePending(row) ? <PendingSyncBadge /> : null}
          </span>
        ),
      },
      { id: 'fullName', header: 'Nom complet', cell: (row) => row.fullName },
      {
        id: 'cycle',
        header: 'Cycle',
        cell: (row) => {
          if (!row.cycle) return null;
          const badge = cycleBadge(row.cycle);
          return <Badge tone={badge.tone}>{badge.label}</Badge>;
        },
      },
      { id: 'level', header: 'Niveau', cell: (row) => row.levelLabel || row.level },
      { id: 'series', header: 'Série', cell: (row) => row.series || '-' },
      { id: 'section', header: 'Groupe', cell: (row) => row.section || '-' },
      {
        id: 'actions',
        header: <span className="sr-only">Actions</span>,
        align: 'right',
        cell: (row) => (
          <RowActions
            name={row.name}
            onEdit={() => setDialog({ kind: 'edit', classroom: row })}
            onDelete={() => setDialog({ kind: 'delete', classroom: row })}
          >
            <Button
              variant="ghost"
              size="sm"
              onClick={() => setDialog({ kind: 'groups', classroom: row })}
              aria-label={`Groupes de ${row.name}`}
            >
              <Users aria-hidden />
              Groupes
            </Button>
          </RowActions>
        ),
      },
    ],
    [],
  );
  const { visible, menu } = useColumnVisibility(columns);

  const view = list.data?.view;
  const totalItems = view?.totalItems ?? 0;
  const changeSearch = (text: string) => {
    setSearch(text);
    setPage(1);
  };

  const invalidate = () => {
    for (const key of classroomChangeKeys(schoolId)) void queryClient.invalidateQueries({ queryKey: key });
  };

  const remove = async (classroom: Classroom) => {
    try {
      // Queued offline, the row leaves the cached lists at once.
      await removeOrQueue(classroom.id, classroomsKey(schoolId), () => deleteClassroom(classroom.id));
    } catch (error) {
      toast.error(errorText(error));
      throw error;
    }
    toast.success('Classe supprimée avec succès');
    invalidate();
  };

  return (
    <Card className="flex flex-col gap-4 p-4 sm:p-5">
      <div className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
        <div className="flex flex-1 flex-wrap items-center gap-2">
          <SearchInput
            className="w-full sm:max-w-xs"
            value={search}
            onChange={(event) => changeSearch(event.target.value)}
            placeholder="Rechercher une classe..."
            aria-label="Rechercher une classe"
          />
          <Button variant="secondary" onClick={() => changeSearch('')}>
            <RotateCcw aria-hidden />
            Réinitialiser
          </Button>
          <ColumnMenu {...menu} />
        </div>
        <Button onClick={() => setDialog({ kind: 'create' })}>
          <Plus aria-hidden />
          Ajouter une classe
        </Button>
      </div>

      <Table
        label="Classes"
        columns={visible}
        rows={list.data?.items}
        rowKey={(row) => row.id}
        busy={list.isFetching}
        empty={{ title: list.isPending ? 'Chargement...' : 'Aucune classe trouvée' }}
        pagination={
          totalItems > 0
            ? {
                page,
                totalPages: view?.totalPages ?? 1,
                onPageChange: setPage,
                editable: true,
                alwaysShow: true,
                previousLabel: 'Précédent',
                nextLabel: 'Suivant',
              }
            : undefined
        }
      />

      {dialog.kind === 'create' || dialog.kind === 'edit' ? (
        <ClassroomFormDialog
          schoolId={schoolId}
          classroom={dialog.kind === 'edit' ? dialog.classroom : null}
          onClose={close}
          onSaved={invalidate}
        />
      ) : null}
      {dialog.kind === 'groups' ? <GroupManagerDialog classroom={dialog.classroom} onClose={close} /> : null}
      <ConfirmDialog
        open={dialog.kind === 'delete'}
        onOpenChange={(open) => !open && close()}
        title="Supprimer la classe"
        description={
          dialog.kind === 'delete'
            ? `Êtes-vous sûr de vouloir supprimer la classe ${dialog.classroom.name} ? Cette action est irréversible.`
            : undefined
        }
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (dialog.kind === 'delete' ? remove(dialog.classroom) : undefined)}
      />
    </Card>
  );
}
