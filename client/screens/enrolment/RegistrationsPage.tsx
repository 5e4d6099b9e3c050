import { useMemo, useState } from 'react';
import { Link } from 'react-router';
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { ArrowRightLeft, CircleCheck, CircleX, Eye, FileDown, Plus, RefreshCw, Users } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { SearchInput } from '@/components/SearchInput';
import { ProgressBar } from '@/components/ProgressBar';
import { Table, type TableColumn } from '@/components/Table';
import { Tabs } from '@/components/Tabs';
import { formatAmount } from '@/core/money';
import { SchoolYearPage } from '../SchoolYearPage';
import {
  listRegistrations,
  REGISTRATIONS_PAGE_SIZE,
  registrationsPageKey,
  type Registration,
} from '@/services/registrations.service';
import { NewRegistrationDialog } from './NewRegistrationDialog';
import { PaymentReportDialog } from './PaymentReportDialog';
import { progressDisplay, STATUS_TABS, statusBadge, statusCounters, statusFilter, type StatusTab } from './registration-rules';

/** The year's registrations of a school with their fee progress, the new registration and the payment-state export. */
export default function RegistrationsPage() {
  return (
    <SchoolYearPage title="Inscriptions" caption="Inscriptions" invalidateKeys={[['registrations']]}>
      {({ schoolId, yearId }) => <RegistrationsBody key={schoolId} schoolId={schoolId} yearId={yearId} />}
    </SchoolYearPage>
  );
}

type Dialogs = 'none' | 'create' | 'export';

function RegistrationsBody({ schoolId, yearId }: { schoolId: string; yearId: string | null }) {
  const [search, setSearch] = useState('');
  const [tab, setTab] = useState<StatusTab>('all');
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialogs>('none');
  // A change of year starts again from the first page.
  const [shownYear, setShownYear] = useState(yearId);
  if (shownYear !== yearId) {
    setShownYear(yearId);
    setPage(1);
  }

  const status = statusFilter(tab);
  const list = useQuery({
    queryKey: registrationsPageKey(schoolId, yearId, status, search.trim(), page),
    queryFn: () => listRegistrations(schoolId, { yearId: yearId!, status, search, page, limit: REGISTRATIONS_PAGE_SIZE }),
    enabled: yearId !== null,
    staleTime: 0,
    gcTime: 0,
    retry: false,
    placeholderData: keepPreviousData,
  });
  // A failed read shows the empty state (the list is not cached for offline use).
  const data = list.isError ? undefined : list.data;
  const counters = statusCounters(data?.statusCounts);
  const view = data?.view;
  const loading = yearId !== null && list.isPending;

  const changeSearch = (text: string) => {
    setSearch(text);
    setPage(1);
  };
  const changeTab = (value: string) => {
    setTab(value as StatusTab);
    setPage(1);
  };

  const columns = useMemo<TableColumn<Registration>[]>(
    () => [
      {
        id: 'student',
        header: 'Eleve',
        cell: (row) => (
          <span className="inline-flex items-center gap-2">
            <span className="font-medium text-slate-900">{row.student.fullname}</span>
            {row.hasCustomSchedule ? (
              <Badge tone="warning" title="Échéancier personnalisé (moratoire)">
                Moratoire
              </Badge>
            ) : null}
          </span>
        ),
      },
      { id: 'classroom', header: 'Classe', cell: (row) => row.classroom.fullName },
      { id: 'fees', header: 'Frais', numeric: true, cell: (row) => formatAmount(row.fees) },
      {
        id: 'paid',
        header: 'Paye',
        numeric: true,
        cell: (row) => <span className="text-green-700">{formatAmount(row.totalPaid)}</span>,
      },
      {
        id: 'remaining',
        header: 'Reste',
        numeric: true,
        cell: (row) =>
          row.remaining > 0 ? (
            <span className="font-medium text-amber-700">{formatAmount(row.remaining)}</span>
          ) : (
            <span className="text-green-700">0</span>
          ),
      },
      {
        id: 'progress',
        header: 'Progression',
        cell: (row) => {
          const progress = progressDisplay(row.progress);
          return (
            <span className="flex min-w-28 items-center gap-2">
              <ProgressBar value={progress.fill} label={`Progression de ${row.student.fullname}`} className="flex-1" />
              <span className="w-10 text-right text-xs tabular-nums text-slate-600">{progress.text}</span>
            </span>
          );
        },
      },
      {
        id: 'status',
        header: 'Statut',
        cell: (row) => {
          const badge = statusBadge(row.status);
          return <Badge tone={badge.tone}>{badge.label}</Badge>;
        },
      },
      {
        id: 'actions',
        header: 'Actions',
        align: 'right',
        cell: (row) => (
          <Button asChild variant="ghost" size="icon" className="size-8">
            <Link to={`/inscriptions/${encodeURIComponent(row.id)}`} aria-label="Voir le detail" title="Voir le detail">
              <Eye aria-hidden />
            </Link>
          </Button>
        ),
      },
    ],
    [],
  );

  const table = (
    <Table
      label="Inscriptions"
      columns={columns}
      rows={data?.items}
      rowKey={(row) => row.id}
      loading={loading}
      busy={list.isFetching && !list.isPending}
      empty={{ title: 'Aucune inscription trouvee.' }}
      pagination={
        view
          ? { page, totalPages: view.totalPages, onPageChange: setPage, previousLabel: 'Precedent', nextLabel: 'Suivant' }
          : undefined
      }
    />
  );

  return (
    <>
      <CounterGrid>
        <CounterCard label="Total" value={counters.total} icon={<Users />} tone="brand" loading={loading} />
        <CounterCard label="Actives" value={counters.active} icon={<CircleCheck />} tone="success" loading={loading} />
        <CounterCard label="Annulees" value={counters.cancelled} icon={<CircleX />} tone="danger" loading={loading} />
        <CounterCard label="Transferees" value={counters.transferred} icon={<ArrowRightLeft />} tone="info" loading={loading} />
      </CounterGrid>

      <Card className="flex flex-col gap-4 p-4 sm:p-5">
        <div className="flex flex-col gap-3 lg:flex-row lg:items-center lg:justify-between">
          <SearchInput
            className="w-full lg:max-w-xs"
            value={search}
            onChange={(event) => changeSearch(event.target.value)}
            placeholder="Rechercher un eleve..."
            aria-label="Rechercher un eleve"
          />
          <div className="flex flex-wrap items-center gap-2">
            <Button
              variant="secondary"
              size="icon"
              onClick={() => void list.refetch()}
              disabled={yearId === null}
              aria-label="Actualiser"
              title="Actualiser"
            >
              <RefreshCw aria-hidden className={list.isFetching ? 'animate-spin' : undefined} />
            </Button>
            <Button variant="secondary" onClick={() => setDialog('export')}>
              <FileDown aria-hidden />
              Exporter
            </Button>
            <Button onClick={() => setDialog('create')}>
              <Plus aria-hidden />
              Nouvelle inscription
            </Button>
          </div>
        </div>

        <Tabs
          label="Statut des inscriptions"
          value={tab}
          onValueChange={changeTab}
          tabs={STATUS_TABS.map((item) => ({ value: item.value, label: item.label, content: table }))}
        />
      </Card>

      {dialog === 'create' ? (
        <NewRegistrationDialog schoolId={schoolId} yearId={yearId} onClose={() => setDialog('none')} />
      ) : null}
      {dialog === 'export' ? <PaymentReportDialog schoolId={schoolId} yearId={yearId} onClose={() => setDialog('none')} /> : null}
    </>
  );
}
