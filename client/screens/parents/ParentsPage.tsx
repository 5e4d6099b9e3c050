import { useEffect, useMemo, useState } from 'react';
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Eye, Plus, RefreshCw, Users } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { SearchInput } from '@/components/SearchInput';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Select } from '@/components/Select';
import { Table, type TableColumn } from '@/components/Table';
import { serviceOrigin } from '@/core/config';
import { formatDate } from '@/core/dates';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isOfflinePending, updateOrQueue } from '@/core/query-cache';
import {
  listParents,
  parentsKey,
  parentsPageKey,
  setParentSmartphone,
  type Parent,
} from '@/services/parents.service';
import { errorText } from './errors';
import { NewParentDialog } from './NewParentDialog';
import { ParentDetailsDialog } from './ParentDetailsDialog';
import {
  ownMailDomain,
  pageLabel,
  personName,
  SMARTPHONE_OPTIONS,
  smartphoneChoice,
  smartphoneValue,
  type SmartphoneChoice,
} from './parent-rules';

/** The parents of the selected school: smartphone flag, details, linked children, new parents. */
export default function ParentsPage() {
  usePageTitle("Parents d'eleves");
  useDocumentTitle('Parents');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;

  return (
    <Page>
      <SchoolPageFrame caption="Parents d'eleves" context={context} invalidateKeys={[parentsKey()]}>
        {schoolId ? <ParentsBody key={schoolId} schoolId={schoolId} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

type Dialogs = { kind: 'none' } | { kind: 'details'; parent: Parent } | { kind: 'create' };

function ParentsBody({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialogs>({ kind: 'none' });
  // The rows whose smartphone is being saved, with the value chosen.
  const [saving, setSaving] = useState<ReadonlyMap<string, SmartphoneChoice>>(new Map());
  const mailDomain = useMemo(() => ownMailDomain(serviceOrigin()), []);

  const list = useQuery({
    queryKey: parentsPageKey(schoolId, search, page),
    queryFn: () => listParents(schoolId, { search, page }),
    // Always read afresh, and dropped once the screen is left.
    staleTime: 0,
    gcTime: 0,
    placeholderData: keepPreviousData,
  });

  useEffect(() => {
    if (list.isError) console.error('Erreur de chargement des parents :', list.error);
  }, [list.isError, list.error]);

  const invalidate = () => void queryClient.invalidateQueries({ queryKey: parentsKey(schoolId) });

  const changeSearch = (text: string) => {
    setSearch(text);
    setPage(1);
  };

  const saveSmartphone = async (parent: Parent, choice: SmartphoneChoice) => {
    if (saving.has(parent.id) || choice === smartphoneChoice(parent.hasSmartphone)) return;
    const hasSmartphone = smartphoneValue(choice);
    setSaving((current) => new Map(current).set(parent.id, choice));
    try {
      // Queued offline, the row shows the new value as pending; the queue's toast tells.
      const { queued } = await updateOrQueue<Parent>(parent.id, { hasSmartphone }, { hasSmartphone }, parentsKey(schoolId), () =>
        setParentSmartphone(parent.id, hasSmartphone),
      );
      if (!queued) {
        toast.success('Information mise a jour');
        // The select keeps the chosen value until the list read again shows it.
        await queryClient.refetchQueries({ queryKey: parentsKey(schoolId), type: 'active' }, { cancelRefetch: false });
      }
    } catch (error) {
      toast.error(errorText(error, 'Erreur lors de la mise a jour'));
    } finally {
      setSaving((current) => {
        const next = new Map(current);
        next.delete(parent.id);
        return next;
      });
    }
  };

  const columns: TableColumn<Parent>[] = [
    {
      id: 'name',
      header: 'Nom & Prenom',
      cell: (row) => (
        <span className="inline-flex items-center gap-2">
          <span className="font-medium text-slate-900">{personName(row)}</span>
          {isOfflinePending(row) ? <PendingSyncBadge /> : null}
        </span>
      ),
    },
    { id: 'email', header: 'Email', cell: (row) => row.email || '-' },
    { id: 'phone', header: 'Telephone', cell: (row) => row.phone || '-' },
    {
      id: 'smartphone',
      header: 'Smartphone',
      cell: (row) => (
        // Choosing a value saves it; it never opens the details (the list is portalled, but its
        // events still bubble through this cell).
        <div onClick={(event) => event.stopPropagation()} className="w-32">
          <Select
            value={saving.get(row.id) ?? smartphoneChoice(row.hasSmartphone)}
            onValueChange={(value) => void saveSmartphone(row, value as SmartphoneChoice)}
            options={SMARTPHONE_OPTIONS}
            disabled={saving.has(row.id)}
            aria-label={`Smartphone de ${personName(row)}`}
            className="h-8"
          />
        </div>
      ),
    },
    { id: 'type', header: 'Type', cell: (row) => (row.type ? <Badge tone="info">{row.type}</Badge> : '-') },
    {
      id: 'children',
      header: 'Enfants',
      cell: (row) =>
        row.students?.length ? (
          <ul>
            {row.students.map((child) => (
              <li key={child.id}>{personName(child)}</li>
            ))}
          </ul>
        ) : (
          '-'
        ),
    },
    { id: 'createdAt', header: "Date d'ajout", cell: (row) => formatDate(row.createdAt) || '-' },
    {
      id: 'details',
      header: 'Détails',
      align: 'center',
      cell: (row) => (
        <Button
          variant="ghost"
          size="icon"
          className="size-8"
          aria-label={`Détails de ${personName(row)}`}
          onClick={(event) => {
            event.stopPropagation();
            setDialog({ kind: 'details', parent: row });
          }}
        >
          <Eye aria-hidden />
        </Button>
      ),
    },
  ];

  const view = list.data?.view;
  const totalItems = view?.totalItems ?? 0;
  const totalPages = Math.max(1, view?.totalPages ?? 1);

  return (
    <>
      <CounterGrid>
        <CounterCard label="Total parents" value={totalItems} icon={<Users />} loading={list.isPending} />
      </CounterGrid>

      <Card className="flex flex-col gap-4 p-4 sm:p-5">
        <div className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
          <div className="flex flex-1 items-center gap-2">
            <SearchInput
              className="w-full sm:max-w-xs"
              value={search}
              onChange={(event) => changeSearch(event.target.value)}
              placeholder="Rechercher un parent..."
              aria-label="Rechercher un parent"
            />
            <Button
              variant="secondary"
              size="icon"
              aria-label="Actualiser"
              title="Actualiser"
              disabled={list.isFetching}
              onClick={() => void list.refetch()}
            >
              <RefreshCw aria-hidden className={list.isFetching ? 'animate-spin' : undefined} />
            </Button>
          </div>
          <Button onClick={() => setDialog({ kind: 'create' })}>
            <Plus aria-hidden />
            Nouveau parent
          </Button>
        </div>

        <Table
          label="Parents"
          columns={columns}
          rows={list.data?.items}
          rowKey={(row) => row.id}
          loading={list.isPending && list.isFetching}
          busy={list.isFetching && !list.isPending}
          onRowClick={(row) => setDialog({ kind: 'details', parent: row })}
          empty={{ icon: <Users />, title: 'Aucun parent', description: "Les parents d'eleves apparaitront ici." }}
          pagination={
            totalItems > 0
              ? {
                  page,
                  totalPages,
                  onPageChange: setPage,
                  alwaysShow: true,
                  previousLabel: 'Precedent',
                  nextLabel: 'Suivant',
                  formatLabel: (current, pages) => pageLabel(current, pages, totalItems),
                }
              : undefined
          }
        />
      </Card>

      {dialog.kind === 'details' ? (
        <ParentDetailsDialog
          schoolId={schoolId}
          parent={dialog.parent}
          mailDomain={mailDomain}
          onClose={() => setDialog({ kind: 'none' })}
          onLinked={invalidate}
        />
      ) : null}
      {dialog.kind === 'create' ? (
        <NewParentDialog schoolId={schoolId} onClose={() => setDialog({ kind: 'none' })} onCreated={invalidate} />
      ) : null}
    </>
  );
}
