import { Link } from 'react-router';
import { BookOpen, CalendarDays, CalendarPlus, ClipboardList, Clock, History, Loader2, School, CloudOff, CircleCheck } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { cn } from '@/components/cn';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { Skeleton } from '@/components/Skeleton';
import { isoWeekday, localDateISO } from '@/core/dates';
import type { TeacherDashboardContext } from '@/core/navigation/teacher-context';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { useTeacherDashboard } from '@/services/useTeacherDashboard';
import { DAY_LABELS, ORANGE_BADGE, classLabel, greeting, hm, slotState, type SlotState } from '../academics/teacher-week';
import { useNow } from '../academics/useNow';
import type { PreparationState } from './offline-preparation';
import { hoursText } from './teacher-lists';
import { useOfflinePreparation } from './useOfflinePreparation';

const QUICK_LINKS = [
  { label: 'Emploi du temps', to: '/enseignant/emploi-du-temps', icon: CalendarDays },
  { label: 'Mes classes', to: '/enseignant/classes', icon: School },
  { label: 'Mes cours', to: '/enseignant/cours', icon: BookOpen },
  { label: 'Historique séances', to: '/enseignant/historique-seances', icon: History },
  { label: 'Séances suppl.', to: '/enseignant/seances-supplementaires', icon: CalendarPlus },
  { label: 'Évaluations', to: '/enseignant/evaluations', icon: ClipboardList },
] as const;

const STATE_BADGES: Record<SlotState, { text: string; tone: 'success' | 'info' | 'neutral' }> = {
  ongoing: { text: 'En cours', tone: 'success' },
  upcoming: { text: 'A venir', tone: 'info' },
  past: { text: 'Terminé', tone: 'neutral' },
};

/** The teacher's home: greeting, figures, links, today's lessons, and the offline preparation. */
export default function TeacherDashboardPage() {
  usePageTitle('Tableau de bord');
  useDocumentTitle('Tableau de bord - Enseignant');
  const { schoolId, query } = useTeacherDashboard();
  const preparation = useOfflinePreparation(schoolId, query.data);

  let body;
  if (query.data) body = <Dashboard data={query.data} />;
  else if (query.isError)
    body = (
      <Alert tone="danger" title="Erreur">
        Impossible de charger le tableau de bord. Veuillez réessayer.
      </Alert>
    );
  else
    body = (
      <div className="flex flex-col gap-4" aria-busy="true">
        <Skeleton className="h-28 w-full" />
        <Skeleton className="h-24 w-full" />
        <Skeleton className="h-48 w-full" />
      </div>
    );

  return (
    <Page>
      <div className="flex min-h-6 justify-end">
        <PreparationStatus state={preparation} />
      </div>
      {body}
    </Page>
  );
}

export function PreparationStatus({ state }: { state: PreparationState }) {
  if (state === 'idle') return null;
  const look = {
    running: { text: 'Préparation du mode hors-ligne…', className: 'text-slate-500', icon: <Loader2 className="size-4 animate-spin" /> },
    offline: { text: 'Hors-ligne — données de la dernière connexion', className: 'text-amber-700', icon: <CloudOff className="size-4" /> },
    ready: { text: 'Prêt pour le hors-ligne', className: 'text-green-700', icon: <CircleCheck className="size-4" /> },
  }[state];
  return (
    <p role="status" data-state={state} className={cn('flex items-center gap-1.5 text-sm', look.className)}>
      <span aria-hidden>{look.icon}</span>
      {look.text}
    </p>
  );
}

function Dashboard({ data }: { data: TeacherDashboardContext }) {
  const now = useNow();
  if (data.hasAccess === false) {
    return (
      <Alert tone="danger" title="Accès refusé">
        {data.message || "Vous n'avez pas accès à ce tableau de bord."}
      </Alert>
    );
  }
  const stats = data.statistics ?? {};
  const name = [data.user?.firstname, data.user?.lastname].filter(Boolean).join(' ');
  return (
    <>
      <Card className="flex flex-col gap-2 p-4 sm:p-6">
        <h2 className="text-xl font-semibold text-slate-900">
          {greeting(now)}, {name}
        </h2>
        <div className="flex flex-wrap gap-1.5">
          {(data.membership?.roleLabels ?? []).map((label) => (
            <Badge key={label} tone="brand">
              {label}
            </Badge>
          ))}
        </div>
        <p className="text-sm text-slate-600">
          {data.school?.name}
          {data.academicYear?.label ? <span className="ml-2 text-slate-500">Année {data.academicYear.label}</span> : null}
        </p>
      </Card>

      <CounterGrid className="xl:grid-cols-3">
        <CounterCard label="Mes classes" value={stats.classroomCount ?? 0} icon={<School />} />
        <CounterCard label="Mes cours" value={stats.courseCount ?? 0} icon={<BookOpen />} tone="info" />
        <CounterCard label="Heures / semaine" value={hoursText(stats.totalWeeklyHours ?? 0)} icon={<Clock />} tone="purple" />
      </CounterGrid>

      <nav aria-label="Accès rapides" className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-6">
        {QUICK_LINKS.map(({ label, to, icon: Icon }) => (
          <Link
            key={to}
            to={to}
            className="flex flex-col items-center gap-2 rounded-lg border border-slate-200 bg-white p-4 text-center text-sm font-medium text-slate-700 shadow-xs hover:bg-slate-50"
          >
            <Icon className="size-5 text-brand-700" aria-hidden />
            {label}
          </Link>
        ))}
      </nav>

      <TodayCard data={data} now={now} />
    </>
  );
}

function TodayCard({ data, now }: { data: TeacherDashboardContext; now: Date }) {
  const today = isoWeekday(now);
  const todayISO = localDateISO(now);
  const slots = (data.timetable ?? [])
    .filter((slot) => slot.dayOfWeek === today)
    .sort((a, b) => (a.startTime ?? '').localeCompare(b.startTime ?? ''));
  const extras = (data.extraSessions ?? []).filter((extra) => extra.status === 'approved' && extra.proposedDate === todayISO);
  return (
    <Card>
      <CardHeader title={`Emploi du temps - ${DAY_LABELS[today] ?? "Aujourd'hui"}`} />
      <CardContent>
        {slots.length + extras.length === 0 ? (
          <p className="py-4 text-center text-sm text-slate-500">Aucun cours prévu aujourd&apos;hui.</p>
        ) : (
          <ul className="flex flex-col gap-2" aria-label="Cours du jour">
            {slots.map((slot) => {
              const badge = STATE_BADGES[slotState(slot, now)];
              return (
                <li key={slot.id} className="flex items-center justify-between gap-3 rounded-md border border-slate-200 p-3">
                  <div className="min-w-0">
                    <p className="text-sm tabular-nums text-slate-500">
                      {hm(slot.startTime)} - {hm(slot.endTime)}
                    </p>
                    <p className="truncate font-medium text-slate-900">{slot.course?.name}</p>
                    <p className="truncate text-sm text-slate-600">{classLabel(slot.classroom)}</p>
                  </div>
                  <Badge tone={badge.tone}>{badge.text}</Badge>
                </li>
              );
            })}
            {extras.map((extra) => (
              <li key={extra.id} className="flex items-center justify-between gap-3 rounded-md border border-orange-200 bg-orange-50 p-3">
                <div className="min-w-0">
                  <p className="text-sm tabular-nums text-slate-500">
                    {hm(extra.startTime)} - {hm(extra.endTime)}
                  </p>
                  <p className="truncate font-medium text-slate-900">{extra.course?.name}</p>
                  <p className="truncate text-sm text-slate-600">
                    {extra.classroom?.fullName} - {extra.typeLabel}
                  </p>
                </div>
                <Badge className={ORANGE_BADGE}>{extra.typeLabel}</Badge>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
