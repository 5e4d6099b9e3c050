import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { ChevronDown, ChevronRight } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Card, CardContent, Page } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { Skeleton } from '@/components/Skeleton';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { listCompletedSessions, type CompletedSession } from '@/services/session-monitoring.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { useTeacherDashboard } from '@/services/useTeacherDashboard';
import { attendanceLines, groupByDate } from './history-rules';
import { hm } from './monitoring-rules';
import { PeriodBar } from './PeriodBar';
import { historyDateHeading, historyLabel, periodOf, shiftAnchor } from './session-periods';

type HistoryMode = 'week' | 'month';
const MODES: readonly HistoryMode[] = ['week', 'month'];

/** The teacher's completed sessions of a week or a month, with their totals. */
export default function TeacherSessionHistoryPage() {
  usePageTitle('Historique des séances');
  useDocumentTitle('Historique des séances - Enseignant');
  const { query: dashboard } = useTeacherDashboard();
  const membershipId = dashboard.data?.membership?.id ?? null;

  const [mode, setMode] = useState<HistoryMode>('week');
  const [anchor, setAnchor] = useState(() => new Date());
  const { from, to } = periodOf(mode, anchor);

  const sessions = useQuery({
    queryKey: teacherAreaKeys.completedSessions(membershipId ?? '', from, to),
    queryFn: () => listCompletedSessions(membershipId!, from, to),
    enabled: !!membershipId,
  });

  const changeMode = (next: HistoryMode) => {
    // A mode change goes back to the current week or month.
    setMode(next);
    setAnchor(new Date());
  };

  const statistics = sessions.data?.statistics;
  const failed = (dashboard.isError && !dashboard.data) || (sessions.isError && !sessions.data);
  const noMembership = !!dashboard.data && !membershipId;

  let body;
  if (failed || noMembership) {
    body = (
      <Alert tone="danger" title="Erreur">
        Impossible de charger l&apos;historique.
      </Alert>
    );
  } else if (!sessions.data) {
    body = (
      <div className="flex flex-col gap-3" aria-busy="true">
        {[0, 1, 2, 3].map((row) => (
          <Skeleton key={row} className="h-20 w-full" />
        ))}
      </div>
    );
  } else if (sessions.data.items.length === 0) {
    body = <p className="py-8 text-center text-sm text-slate-500">Aucune séance pour cette période.</p>;
  } else {
    body = (
      <div className="flex flex-col gap-5">
        {groupByDate(sessions.data.items).map((group) => (
          <section key={group.date} aria-label={historyDateHeading(group.date)}>
            <h2 className="mb-2 text-sm font-semibold text-slate-600">{historyDateHeading(group.date)}</h2>
            <ul className="flex flex-col gap-2">
              {group.sessions.map((session) => (
                <SessionCard key={session.id} session={session} />
              ))}
            </ul>
          </section>
        ))}
      </div>
    );
  }

  return (
    <Page>
      <Card>
        <CardContent className="p-4 sm:p-5">
          <PeriodBar
            modes={MODES}
            mode={mode}
            onModeChange={changeMode}
            label={historyLabel(mode, anchor)}
            onShift={(direction) => setAnchor((current) => shiftAnchor(mode, current, direction))}
          />
        </CardContent>
      </Card>
      {statistics ? (
        <CounterGrid>
          <CounterCard label="Séances" value={statistics.sessionCount} />
          <CounterCard label="Heures" value={statistics.totalHours} />
          <CounterCard label="Présences" value={statistics.totalPresent + statistics.totalLate} tone="success" />
          <CounterCard label="Absences" value={statistics.totalAbsent} tone="danger" />
        </CounterGrid>
      ) : null}
      <OfflineDataNotice />
      {body}
    </Page>
  );
}

function SessionCard({ session }: { session: CompletedSession }) {
  const [open, setOpen] = useState(false);
  const { present, late, total } = session.attendance;
  const Icon = open ? ChevronDown : ChevronRight;
  return (
    <li>
      <Card>
        <button
          type="button"
          className="flex w-full items-center gap-3 p-4 text-left"
          aria-expanded={open}
          onClick={() => setOpen((current) => !current)}
        >
          <Icon className="size-4 shrink-0 text-slate-500" aria-hidden />
          <span className="w-28 shrink-0 text-sm tabular-nums text-slate-700">
            {`${hm(session.scheduledStartTime)} - ${hm(session.scheduledEndTime)}`}
          </span>
          <span className="min-w-0 flex-1">
            <span className="block truncate text-sm font-medium text-slate-900">{session.course?.name}</span>
            <span className="block truncate text-xs text-slate-500">{session.classroom?.fullName}</span>
          </span>
          <Badge tone="brand">{`${present + late}/${total}`}</Badge>
        </button>
        {open ? (
          <div className="border-t border-slate-100 px-4 py-3 text-sm">
            <p className="flex flex-wrap gap-3">
              {attendanceLines(session.attendance).map((line) => (
                <span key={line}>{line}</span>
              ))}
            </p>
            {session.lessonContent ? (
              <div className="mt-2">
                <p className="font-medium text-slate-700">Notions abordées</p>
                <p className="whitespace-pre-line text-slate-600">{session.lessonContent}</p>
              </div>
            ) : null}
          </div>
        ) : null}
      </Card>
    </li>
  );
}
