import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { Table, type TableColumn } from '@/components/Table';
import { TeacherAsyncSelect } from '@/components/TeacherAsyncSelect';
import { formatDate, localTimeHM } from '@/core/dates';
import { useSelectedSchoolStore } from '@/core/navigation/selected-school.store';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import {
  fetchMonitoringContext,
  listMonitoringClassrooms,
  listSchoolSessions,
  sessionMonitoringKeys,
  startSessionOnBehalf,
  type MonitoredSession,
} from '@/services/session-monitoring.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { listTeacherTimetables, teacherSearch, type AssignmentSlot } from '@/services/teachers.service';
import { failureText, frenchTime, hm, isArrivalTime, sessionStatusLabel, sessionStatusTone, slotsOfDay, startCheckBadge } from './monitoring-rules';
import { PeriodBar } from './PeriodBar';
import { monitoringLabel, periodOf, shiftAnchor, type PeriodMode } from './session-periods';

const MODES: readonly PeriodMode[] = ['day', 'week', 'month'];
const ALL_CLASSES = '__all__';

/** The sessions of a school over a day, week or month, and their start on a teacher's behalf. */
export default function SessionMonitoringPage() {
  usePageTitle('Suivi des séances');
  useDocumentTitle('Suivi des séances');
  const context = useQuery({ queryKey: sessionMonitoringKeys.context(), queryFn: fetchMonitoringContext });

  let body;
  if (context.isPending) {
    body = (
      <div className="flex flex-col gap-4" aria-busy="true">
        <Skeleton className="h-24 w-full rounded-lg" />
        <Skeleton className="h-72 w-full rounded-lg" />
      </div>
    );
  } else if (!context.data?.canStartOnBehalf || context.data.schools.length === 0) {
    body = (
      <Card>
        <CardHeader title="Accès non autorisé" description="Vous n'avez pas les droits pour consulter ou démarrer les séances." />
      </Card>
    );
  } else {
    body = <Monitoring schools={context.data.schools} />;
  }
  return <Page>{body}</Page>;
}

function Monitoring({ schools }: { schools: { id: string; name: string }[] }) {
  const storedId = useSelectedSchoolStore((state) => state.schoolId);
  const setStoredId = useSelectedSchoolStore((state) => state.setSchoolId);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const schoolId =
    (chosenId && schools.some((s) => s.id === chosenId) && chosenId) ||
    (storedId && schools.some((s) => s.id === storedId) && storedId) ||
    schools[0].id;

  const [membershipId, setMembershipId] = useState('');
  const [classroomId, setClassroomId] = useState('');
  const [mode, setMode] = useState<PeriodMode>('day');
  const [anchor, setAnchor] = useState(() => new Date());
  const period = periodOf(mode, anchor);

  const changeSchool = (id: string) => {
    setChosenId(id);
    setStoredId(id);
    setMembershipId('');
    setClassroomId('');
  };

  const classrooms = useQuery({
    queryKey: sessionMonitoringKeys.classrooms(schoolId),
    queryFn: () => listMonitoringClassrooms(schoolId),
  });
  const filters = { from: period.from, to: period.to, classroomId, membershipId };
  const sessions = useQuery({
    queryKey: sessionMonitoringKeys.schoolSessions(schoolId, filters),
    queryFn: () => listSchoolSessions(schoolId, filters),
  });

  return (
    <>
      <Card>
        <CardContent className="flex flex-col gap-4 p-4 sm:p-5">
          {schools.length > 1 ? (
            <FormField label="École">
              <Select
                value={schoolId}
                onValueChange={changeSchool}
                aria-label="École"
                options={schools.map((s) => ({ value: s.id, label: s.name }))}
              />
            </FormField>
          ) : null}
          <div className="grid gap-4 sm:grid-cols-2">
            <FormField label="Enseignant" id="monitoring-teacher">
              <TeacherAsyncSelect
                key={schoolId}
                id="monitoring-teacher"
                aria-label="Enseignant"
                source={teacherSearch}
                schoolId={schoolId}
                value={membershipId}
                onChange={(id) => setMembershipId(id)}
                placeholder="Tous les enseignants"
              />
            </FormField>
            <FormField label="Classe">
              <Select
                value={classroomId || ALL_CLASSES}
                onValueChange={(value) => setClassroomId(value === ALL_CLASSES ? '' : value)}
                aria-label="Classe"
                options={[
                  { value: ALL_CLASSES, label: 'Toutes les classes' },
                  ...(classrooms.data?.items ?? []).map((c) => ({ value: c.id, label: c.fullName })),
                ]}
              />
            </FormField>
          </div>
          <PeriodBar
            modes={MODES}
            mode={mode}
            onModeChange={setMode}
            label={monitoringLabel(mode, anchor)}
            onShift={(direction) => setAnchor((current) => shiftAnchor(mode, current, direction))}
          />
        </CardContent>
      </Card>

      {mode === 'day' && membershipId ? (
        <DaySlots membershipId={membershipId} date={period.from} sessions={sessions.data?.items ?? []} />
      ) : null}

      <Card>
        <CardHeader title="Séances" description="Séances effectuées sur la période sélectionnée." />
        <CardContent className="p-0">
          {sessions.isError && !sessions.data ? (
            <div className="p-4">
              <Alert tone="danger" title="Erreur">
                {failureText(sessions.error, 'Impossible de charger les séances.')}
              </Alert>
            </div>
          ) : (
            <Table
              label="Séances"
              columns={COLUMNS}
              rows={sessions.data?.items}
              rowKey={(row) => row.id}
              loading={sessions.isPending}
              empty={{ title: 'Aucune séance sur cette période.' }}
            />
          )}
        </CardContent>
      </Card>
    </>
  );
}

const dash = (text: string | null | undefined) => (text ? text : '—');

const COLUMNS: TableColumn<MonitoredSession>[] = [
  {
    id: 'date',
    header: 'Date',
    cell: (row) => (
      <div>
        <div>{formatDate(row.sessionDate)}</div>
        <div className="text-xs text-slate-500">{`${hm(row.scheduledStartTime)}–${hm(row.scheduledEndTime)}`}</div>
      </div>
    ),
  },
  { id: 'teacher', header: 'Enseignant', cell: (row) => dash(row.teacher) },
  { id: 'course', header: 'Cours', cell: (row) => dash(row.course) },
  { id: 'classroom', header: 'Classe', cell: (row) => dash(row.classroom) },
  {
    id: 'times',
    header: 'Début / Fin',
    cell: (row) => `${frenchTime(row.teacherArrivalTime)} / ${frenchTime(row.teacherDepartureTime)}`,
  },
  {
    id: 'status',
    header: 'Statut',
    cell: (row) => <Badge tone={sessionStatusTone(row.status)}>{sessionStatusLabel(row.status)}</Badge>,
  },
  {
    id: 'check',
    header: 'Présence',
    cell: (row) => {
      const badge = startCheckBadge(row.startCheckStatus, row.startCheckLabel);
      return (
        <div>
          {badge ? <Badge tone={badge.tone}>{badge.label}</Badge> : '—'}
          {row.startedBy ? <div className="text-xs text-slate-500">{`par ${row.startedBy}`}</div> : null}
        </div>
      );
    },
  },
];

const slotTitle = (slot: AssignmentSlot) => `${hm(slot.startTime)} – ${hm(slot.endTime)} · ${slot.course?.name || '—'}`;

function DaySlots({ membershipId, date, sessions }: { membershipId: string; date: string; sessions: MonitoredSession[] }) {
  const slots = useQuery({
    queryKey: teacherAreaKeys.teacherTimetables(membershipId),
    queryFn: () => listTeacherTimetables(membershipId),
  });
  const [starting, setStarting] = useState<AssignmentSlot | null>(null);
  const ofDay = slotsOfDay(slots.data?.items ?? [], date);

  return (
    <Card>
      <CardHeader title="Créneaux du jour" description="Démarrez une séance pour l'enseignant venu sans son téléphone." />
      <CardContent>
        {slots.isPending ? (
          <Skeleton className="h-16 w-full" />
        ) : ofDay.length === 0 ? (
          <p className="text-sm text-slate-500">Aucun créneau planifié ce jour pour cet enseignant.</p>
        ) : (
          <ul className="divide-y divide-slate-100" aria-label="Créneaux du jour">
            {ofDay.map((slot) => {
              const session = sessions.find((s) => s.timetableId === slot.id);
              return (
                <li key={slot.id} className="flex items-center justify-between gap-3 py-2">
                  <div className="min-w-0">
                    <p className="text-sm font-medium text-slate-900">{slotTitle(slot)}</p>
                    <p className="text-xs text-slate-500">{slot.classroom?.fullName || '—'}</p>
                  </div>
                  {session ? (
                    <Badge tone={sessionStatusTone(session.status)}>{sessionStatusLabel(session.status)}</Badge>
                  ) : (
                    <Button size="sm" onClick={() => setStarting(slot)}>
                      Démarrer
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </CardContent>
      {starting ? <StartDialog slot={starting} date={date} onClose={() => setStarting(null)} /> : null}
    </Card>
  );
}

function StartDialog({ slot, date, onClose }: { slot: AssignmentSlot; date: string; onClose: () => void }) {
  const queryClient = useQueryClient();
  const [arrival, setArrival] = useState(() => localTimeHM());
  const [error, setError] = useState<string | undefined>();
  const start = useMutation({
    mutationFn: () =>
      startSessionOnBehalf({ timetableId: slot.id, sessionDate: date, teacherArrivalTime: `${date}T${arrival}:00` }),
    onSuccess: () => {
      toast.success('Séance démarrée pour l\'enseignant');
      void queryClient.invalidateQueries({ queryKey: sessionMonitoringKeys.allSchoolSessions() });
      onClose();
    },
    onError: (failure) => toast.error(failureText(failure, 'Impossible de démarrer la séance')),
  });

  const confirm = () => {
    if (!isArrivalTime(arrival)) {
      setError("Heure d'arrivée invalide (format HH:MM)");
      return;
    }
    setError(undefined);
    start.mutate();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Démarrer la séance"
      description={`${hm(slot.startTime)}–${hm(slot.endTime)} · ${slot.course?.name || '—'} · ${slot.classroom?.fullName || '—'}`}
      busy={start.isPending}
      size="sm"
      footer={
        <DialogFooter>
          <Button onClick={confirm} loading={start.isPending} loadingText="Démarrage…">
            Démarrer
          </Button>
        </DialogFooter>
      }
    >
      <FormField label="Heure réelle d'arrivée de l'enseignant" error={error}>
        <Input
          value={arrival}
          maxLength={5}
          placeholder="HH:MM"
          inputMode="numeric"
          onChange={(event) => setArrival(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') confirm();
          }}
        />
      </FormField>
      <p className="mt-2 text-xs text-slate-500">Cette heure sera enregistrée comme démarrage et ne pourra plus être modifiée.</p>
    </Dialog>
  );
}
