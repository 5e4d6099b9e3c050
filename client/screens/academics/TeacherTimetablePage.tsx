import { useState } from 'react';
import { Link } from 'react-router';
import { Clock } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { cn } from '@/components/cn';
import { Skeleton } from '@/components/Skeleton';
import { Tabs } from '@/components/Tabs';
import { isoWeekday } from '@/core/dates';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import type { TeacherExtraSession, TeacherTimetableSlot } from '@/core/navigation/teacher-context';
import { useTeacherDashboard } from '@/services/useTeacherDashboard';
import { ORANGE_BADGE, classLabel, hm, openingDay, sessionLink, slotState, weekDays, type WeekDay } from './teacher-week';
import { useNow } from './useNow';

/** The teacher's week by day, from which today's sessions start. */
export default function TeacherTimetablePage() {
  usePageTitle('Emploi du temps');
  useDocumentTitle('Emploi du temps - Enseignant');
  const { query } = useTeacherDashboard();
  const now = useNow();

  let body;
  if (query.data) body = <Week timetable={query.data.timetable} extraSessions={query.data.extraSessions} now={now} />;
  else if (query.isError)
    body = (
      <Alert tone="danger" title="Erreur">
        Impossible de charger l&apos;emploi du temps.
      </Alert>
    );
  else
    body = (
      <div className="flex flex-col gap-3" aria-busy="true">
        <Skeleton className="h-10 w-full" />
        <Skeleton className="h-24 w-full" />
        <Skeleton className="h-24 w-full" />
      </div>
    );

  return (
    <Page>
      <OfflineDataNotice />
      {body}
    </Page>
  );
}

function Week({
  timetable,
  extraSessions,
  now,
}: {
  timetable: TeacherTimetableSlot[] | undefined;
  extraSessions: TeacherExtraSession[] | undefined;
  now: Date;
}) {
  const days = weekDays(timetable, extraSessions, now);
  const [tab, setTab] = useState(() => String(openingDay(days, now)));
  return (
    <Tabs
      label="Jours de la semaine"
      value={tab}
      onValueChange={setTab}
      tabs={days.map((day) => ({
        value: String(day.day),
        label: (
          <span className="inline-flex items-center gap-1.5">
            {day.label}
            {day.count > 0 ? (
              <Badge tone="brand" aria-label={`${day.count} cours`}>
                {day.count}
              </Badge>
            ) : null}
          </span>
        ),
        content: <DayList day={day} now={now} />,
      }))}
    />
  );
}

function DayList({ day, now }: { day: WeekDay; now: Date }) {
  if (day.count === 0) {
    return <p className="py-8 text-center text-sm text-slate-500">Aucun cours prévu le {day.label.toLowerCase()}.</p>;
  }
  return (
    <ul className="flex flex-col gap-3" aria-label={day.label}>
      {day.slots.map((slot) => (
        <SlotCard key={slot.id} slot={slot} now={now} />
      ))}
      {day.extras.map((extra) => (
        <li key={extra.id}>
          <Card className="flex items-center justify-between gap-3 border-orange-200 bg-orange-50 p-4">
            <SlotText start={extra.startTime} end={extra.endTime} course={extra.course?.name} classroom={classLabel(extra.classroom)} />
            {extra.type === 'rattrapage' ? (
              <Badge className={ORANGE_BADGE}>{extra.typeLabel}</Badge>
            ) : (
              <Badge tone="purple">{extra.typeLabel}</Badge>
            )}
          </Card>
        </li>
      ))}
    </ul>
  );
}

function SlotCard({ slot, now }: { slot: TeacherTimetableSlot; now: Date }) {
  const state = slotState(slot, now);
  const today = slot.dayOfWeek === isoWeekday(now);
  const action = today && state !== 'past' ? (state === 'ongoing' ? 'Gérer' : 'Démarrer') : null;
  return (
    <li>
      <Card
        data-state={state}
        className={cn(
          'flex flex-col gap-3 p-4 sm:flex-row sm:items-center sm:justify-between',
          state === 'ongoing' && 'border-green-300 bg-green-50',
          today && state === 'upcoming' && 'border-blue-300 bg-blue-50',
        )}
      >
        <SlotText start={slot.startTime} end={slot.endTime} course={slot.course?.name} classroom={classLabel(slot.classroom)} />
        <div className="flex items-center gap-2">
          {state === 'ongoing' ? <Badge tone="success">En cours</Badge> : null}
          {action ? (
            <Button asChild size="sm" variant={state === 'ongoing' ? 'primary' : 'secondary'}>
              <Link to={sessionLink(slot, now)}>{action}</Link>
            </Button>
          ) : null}
        </div>
      </Card>
    </li>
  );
}

function SlotText({ start, end, course, classroom }: { start?: string; end?: string; course?: string; classroom: string }) {
  return (
    <div className="min-w-0">
      <p className="flex items-center gap-1.5 text-sm font-medium tabular-nums text-slate-600">
        <Clock className="size-4" aria-hidden />
        {hm(start)} - {hm(end)}
      </p>
      <p className="truncate font-semibold text-slate-900">{course}</p>
      <p className="truncate text-sm text-slate-600">{classroom}</p>
    </div>
  );
}
