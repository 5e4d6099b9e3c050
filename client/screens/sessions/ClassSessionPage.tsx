// The class session page: the teacher's times, the roll call, the programme items covered,
// the lesson content and the close, online against the service or offline as the one
// queued synchronisation entry of the session, rewritten whole by each change.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { ArrowLeft } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { cn } from '@/components/cn';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Input, Textarea } from '@/components/Input';
import { SearchInput } from '@/components/SearchInput';
import { Skeleton } from '@/components/Skeleton';
import { useNetworkStatus } from '@/core/connectivity';
import { localDateISO, localTimeHM } from '@/core/dates';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import {
  patchAttendances,
  patchSession,
  writeSyncEntry,
  type Attendance,
  type AttendanceChange,
  type AttendanceStatus,
  type ClassSession,
} from '@/services/sessions.service';
import { openSession, rememberSession, type SessionQuery } from './session-opening';
import {
  buildSyncPayload,
  canClose,
  countRollCall,
  filterRollCall,
  isTimeShape,
  markRow,
  maskTime,
  sessionDateTime,
  summaryBadges,
  timePart,
} from './session-rules';
import { SessionProgramPanel } from './SessionProgramPanel';

export const TIMETABLE_PATH = '/enseignant/emploi-du-temps';
export const CONTENT_SAVE_DELAY_MS = 3000;
const LOAD_ERROR = 'Erreur lors du chargement de la séance';

type Mark = Exclude<AttendanceStatus, 'unmarked'>;
const MARKS: { status: Mark; title: string; short: string; on: string }[] = [
  { status: 'present', title: 'Présent', short: 'P', on: 'bg-green-600 text-white border-green-600' },
  { status: 'absent', title: 'Absent', short: 'A', on: 'bg-red-600 text-white border-red-600' },
  { status: 'late', title: 'Retard', short: 'R', on: 'bg-amber-500 text-white border-amber-500' },
];

interface Editable {
  rows: Attendance[];
  arrival: string;
  departure: string;
  content: string;
}

function useSessionQuery(): SessionQuery {
  const [params] = useSearchParams();
  const get = (name: string) => params.get(name) ?? '';
  return {
    timetableId: get('timetableId'),
    classroomId: get('classroomId'),
    courseId: get('courseId'),
    courseName: get('courseName'),
    classroomName: get('classroomName'),
    date: get('date') || localDateISO(),
    sessionId: get('sessionId'),
    startTime: get('startTime'),
    endTime: get('endTime'),
  };
}

const errorText = (error: unknown, fallback: string) =>
  error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string' && (error as { message: string }).message
    ? (error as { message: string }).message
    : fallback;

export default function ClassSessionPage() {
  usePageTitle('Séance de cours');
  useDocumentTitle('Séance de cours - Enseignant');
  const query = useSessionQuery();
  // One load per slot, date, session id and class: another combination starts afresh.
  const loadKey = `${query.timetableId}|${query.date}|${query.sessionId}|${query.classroomId}`;
  return <SessionScreen key={loadKey} query={query} />;
}

function SessionScreen({ query }: { query: SessionQuery }) {
  const navigate = useNavigate();
  const { isOnline } = useNetworkStatus();

  const [session, setSession] = useState<ClassSession | null>(null);
  const [clientId, setClientId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [edit, setEdit] = useState<Editable>({ rows: [], arrival: '', departure: '', content: '' });
  const [search, setSearch] = useState('');
  const [confirming, setConfirming] = useState(false);
  const [closing, setClosing] = useState(false);

  // The latest state, for the saves that outlive a render (debounce, leaving the page).
  const latest = useRef({ session, clientId, edit });
  useLayoutEffect(() => {
    latest.current = { session, clientId, edit };
  }, [session, clientId, edit]);
  const contentTimer = useRef<number | null>(null);
  // Offline writes of the entry run one after another, each with the state of its time.
  const writes = useRef<Promise<unknown>>(Promise.resolve());

  useEffect(() => {
    let alive = true;
    openSession(query)
      .then((opened) => {
        if (!alive) return;
        const loaded = {
          rows: opened.rows,
          arrival: timePart(opened.session.teacherArrivalTime),
          departure: timePart(opened.session.teacherDepartureTime),
          content: opened.session.lessonContent ?? '',
        };
        latest.current = { session: opened.session, clientId: opened.clientId, edit: loaded };
        setSession(opened.session);
        setClientId(opened.clientId);
        setEdit(loaded);
        if (opened.created) toast.success('Seance creee hors-ligne', { duration: 2000 });
      })
      .catch((failure: unknown) => alive && setError(errorText(failure, LOAD_ERROR)));
    return () => {
      alive = false;
    };
    // The query is fixed for this screen (its key).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  /** Rewrites the offline session's queue entry with the state given (the latest by default). */
  const writeEntry = useCallback((state: Editable, completed = false): Promise<unknown> => {
    const { session: current, clientId: id } = latest.current;
    if (!current || !id) return Promise.resolve();
    const payload = buildSyncPayload({
      clientId: id,
      timetableId: current.timetableId,
      sessionDate: current.sessionDate,
      completed,
      lessonContent: state.content,
      arrival: state.arrival,
      departure: state.departure,
      attendances: state.rows,
    });
    const next = writes.current.then(() => writeSyncEntry(payload, current.classroom));
    writes.current = next.catch(() => undefined);
    return next;
  }, []);

  const saveContent = useCallback(
    (state: Editable) => {
      const { session: current, clientId: id } = latest.current;
      if (!current || current.status === 'completed') return Promise.resolve();
      if (id) return writeEntry(state);
      return patchSession(current.id, { lessonContent: state.content }).catch(() => undefined);
    },
    [writeEntry],
  );

  /** Sends a waiting content change now. */
  const flushContent = useCallback(() => {
    if (contentTimer.current === null) return Promise.resolve();
    window.clearTimeout(contentTimer.current);
    contentTimer.current = null;
    return saveContent(latest.current.edit);
  }, [saveContent]);

  // Leaving the page (another page, or the tab closed) sends the waiting content.
  useEffect(() => {
    const onHide = () => void flushContent();
    window.addEventListener('pagehide', onHide);
    return () => {
      window.removeEventListener('pagehide', onHide);
      void flushContent();
    };
  }, [flushContent]);

  // The cached copy of a server session follows the teacher's changes, so that reopening it
  // offline starts from what the page last showed.
  useEffect(() => {
    if (!session || clientId !== null || session.id.startsWith('offline-')) return;
    rememberSession({
      ...session,
      lessonContent: edit.content,
      teacherArrivalTime: isTimeShape(edit.arrival) ? sessionDateTime(session.sessionDate, edit.arrival) : session.teacherArrivalTime,
      teacherDepartureTime: isTimeShape(edit.departure) ? sessionDateTime(session.sessionDate, edit.departure) : session.teacherDepartureTime,
      attendances: edit.rows,
    });
  }, [session, clientId, edit]);

  const counts = useMemo(() => countRollCall(edit.rows), [edit.rows]);
  const visibleRows = useMemo(() => filterRollCall(edit.rows, search), [edit.rows, search]);

  if (error) {
    return (
      <Page>
        <BackLink />
        <Alert tone="danger" title="Erreur">
          {error}
        </Alert>
      </Page>
    );
  }
  if (!session) return <LoadingSession />;

  const offlineSession = clientId !== null;
  const readOnly = session.status === 'completed';
  const isServerSession = !offlineSession && !session.id.startsWith('offline-');

  const update = (change: Partial<Editable>): Editable => {
    const next = { ...latest.current.edit, ...change };
    latest.current = { ...latest.current, edit: next };
    setEdit(next);
    return next;
  };

  const changeTime = (field: 'arrival' | 'departure', raw: string) => {
    const value = maskTime(raw);
    const next = update({ [field]: value });
    if (!isTimeShape(value)) return;
    if (offlineSession) {
      void writeEntry(next);
      return;
    }
    const key = field === 'arrival' ? 'teacherArrivalTime' : 'teacherDepartureTime';
    patchSession(session.id, { [key]: sessionDateTime(session.sessionDate, value) }).catch(() => undefined);
  };

  const saveMark = (row: Attendance, next: Editable) => {
    if (offlineSession) {
      void writeEntry(next);
      return;
    }
    if (row.status === 'unmarked') return;
    const change: AttendanceChange = { studentId: row.studentId, status: row.status };
    if (row.status === 'late' && row.lateArrivalTime) change.lateArrivalTime = row.lateArrivalTime;
    patchAttendances(session.id, [change]).catch(() => undefined);
  };

  const mark = (studentId: string, status: Mark) => {
    const rows = latest.current.edit.rows.map((row) => (row.studentId === studentId ? markRow(row, status, localTimeHM()) : row));
    const next = update({ rows });
    saveMark(rows.find((row) => row.studentId === studentId)!, next);
  };

  const changeLateTime = (studentId: string, raw: string) => {
    const value = maskTime(raw);
    const rows = latest.current.edit.rows.map((row) => (row.studentId === studentId ? { ...row, lateArrivalTime: value } : row));
    const next = update({ rows });
    if (isTimeShape(value)) saveMark(rows.find((row) => row.studentId === studentId)!, next);
  };

  const changeContent = (content: string) => {
    update({ content });
    if (contentTimer.current !== null) window.clearTimeout(contentTimer.current);
    contentTimer.current = window.setTimeout(() => {
      contentTimer.current = null;
      void saveContent(latest.current.edit);
    }, CONTENT_SAVE_DELAY_MS);
  };

  const close = async () => {
    setClosing(true);
    try {
      await flushContent();
      const state = latest.current.edit;
      if (offlineSession) {
        await writeEntry(state, true);
        toast.success('Séance terminée hors-ligne. Elle sera synchronisée au retour du réseau.', { duration: 4000 });
        navigate(TIMETABLE_PATH);
        return;
      }
      const marks: AttendanceChange[] = state.rows
        .filter((row) => row.status !== 'unmarked')
        .map((row) => ({
          studentId: row.studentId,
          status: row.status as Mark,
          ...(row.status === 'late' && isTimeShape(row.lateArrivalTime) ? { lateArrivalTime: row.lateArrivalTime } : {}),
          ...(row.comment ? { comment: row.comment } : {}),
        }));
      const savedMarks = await patchAttendances(session.id, marks);
      const savedSession = await patchSession(session.id, {
        lessonContent: state.content,
        status: 'completed',
        teacherArrivalTime: sessionDateTime(session.sessionDate, state.arrival),
        teacherDepartureTime: sessionDateTime(session.sessionDate, state.departure),
      });
      rememberSession({
        ...session,
        status: 'completed',
        lessonContent: state.content,
        teacherArrivalTime: sessionDateTime(session.sessionDate, state.arrival),
        teacherDepartureTime: sessionDateTime(session.sessionDate, state.departure),
        attendances: state.rows,
      });
      // A close queued because the connection dropped is announced by the queue itself.
      const queued = [savedMarks, savedSession].some((answer) => (answer as { __queuedOffline?: boolean } | undefined)?.__queuedOffline);
      if (!queued) toast.success('Séance terminée avec succès');
      navigate(TIMETABLE_PATH);
    } catch (failure) {
      toast.error(errorText(failure, 'Erreur lors de la finalisation'));
    } finally {
      setClosing(false);
    }
  };

  const classLabel = session.classroom?.fullName || session.classroom?.name || query.classroomName;
  const start = (session.scheduledStartTime ?? query.startTime ?? '').slice(0, 5);
  const end = (session.scheduledEndTime ?? query.endTime ?? '').slice(0, 5);
  const closable = canClose({ attendances: edit.rows, arrival: edit.arrival, departure: edit.departure, lessonContent: edit.content });

  return (
    <Page>
      <div className="flex flex-wrap items-start gap-3">
        <BackLink />
        <div className="min-w-0 flex-1">
          <h2 className="text-lg font-semibold text-slate-900">{session.course?.name || query.courseName || 'Cours'}</h2>
          <p className="text-sm text-slate-500">
            {classLabel} • {start} - {end}
          </p>
        </div>
        <div className="flex gap-2">
          {offlineSession || !isOnline ? <Badge tone="warning">Hors-ligne</Badge> : null}
          {readOnly ? <Badge tone="success">Terminé</Badge> : <Badge tone="info">En cours</Badge>}
        </div>
      </div>

      <Card>
        <CardContent className="grid gap-4 sm:grid-cols-2">
          <TimeField
            id="arrival"
            label={session.startTimeLocked ? "Heure d'arrivée · définie par le scan" : "Heure d'arrivée"}
            value={edit.arrival}
            disabled={readOnly || session.startTimeLocked}
            onChange={(raw) => changeTime('arrival', raw)}
          />
          <TimeField id="departure" label="Heure de départ" value={edit.departure} disabled={readOnly} onChange={(raw) => changeTime('departure', raw)} />
        </CardContent>
      </Card>

      <Card>
        <CardHeader
          title="Appel des élèves"
          actions={
            <ul className="flex flex-wrap gap-1.5" aria-label="Résumé de l'appel">
              {summaryBadges(counts).map((text) => (
                <li key={text}>
                  <Badge tone={text.includes('non marqué') ? 'warning' : 'neutral'}>{text}</Badge>
                </li>
              ))}
            </ul>
          }
        />
        <CardContent className="space-y-3">
          <SearchInput
            placeholder="Rechercher un élève..."
            aria-label="Rechercher un élève"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {visibleRows.length === 0 ? (
            <p className="py-4 text-center text-sm text-slate-500">Aucun élève trouvé</p>
          ) : (
            <ul className="divide-y divide-slate-100" aria-label="Élèves">
              {visibleRows.map((row) => (
                <RollCallLine
                  key={row.studentId}
                  row={row}
                  readOnly={readOnly}
                  onMark={(status) => mark(row.studentId, status)}
                  onLateTime={(raw) => changeLateTime(row.studentId, raw)}
                />
              ))}
            </ul>
          )}
        </CardContent>
      </Card>

      {isServerSession && (session.course?.id || query.courseId) && (session.classroomId || query.classroomId) ? (
        <SessionProgramPanel
          key={`${session.classroomId || query.classroomId}|${session.course?.id || query.courseId}`}
          sessionId={session.id}
          classroomId={session.classroomId || query.classroomId}
          courseId={session.course?.id || query.courseId}
          readOnly={readOnly}
        />
      ) : null}

      <Card>
        <CardHeader title="Notions abordées" />
        <CardContent>
          <Textarea
            aria-label="Notions abordées"
            placeholder="Décrivez les notions abordées pendant le cours..."
            rows={5}
            value={edit.content}
            disabled={readOnly}
            onChange={(event) => changeContent(event.target.value)}
          />
        </CardContent>
      </Card>

      {readOnly ? null : (
        <div className="flex justify-end">
          <Button disabled={!closable} loading={closing} loadingText="Finalisation..." onClick={() => setConfirming(true)}>
            Terminer le cours
          </Button>
        </div>
      )}
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Terminer le cours"
        description="Êtes-vous sûr de vouloir terminer cette séance ?"
        confirmLabel="Terminer le cours"
        busyLabel="Finalisation..."
        destructive={false}
        onConfirm={close}
      />
    </Page>
  );
}

function BackLink() {
  return (
    <Link
      to={TIMETABLE_PATH}
      aria-label="Retour à l'emploi du temps"
      className="inline-flex size-9 items-center justify-center rounded-md text-slate-600 hover:bg-slate-100"
    >
      <ArrowLeft className="size-5" aria-hidden />
    </Link>
  );
}

function LoadingSession() {
  return (
    <Page aria-busy>
      <Skeleton className="h-10 w-1/2" />
      <Skeleton className="h-24 w-full" />
      <Skeleton className="h-64 w-full" />
    </Page>
  );
}

interface TimeFieldProps {
  id: string;
  label: string;
  value: string;
  disabled: boolean;
  onChange: (raw: string) => void;
}

function TimeField({ id, label, value, disabled, onChange }: TimeFieldProps) {
  return (
    <div className="space-y-1.5">
      <label htmlFor={`session-${id}`} className="text-sm font-medium text-slate-700">
        {label}
      </label>
      <Input
        id={`session-${id}`}
        inputMode="numeric"
        placeholder="HH:MM"
        maxLength={5}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

interface LineProps {
  row: Attendance;
  readOnly: boolean;
  onMark: (status: Mark) => void;
  onLateTime: (raw: string) => void;
}

function RollCallLine({ row, readOnly, onMark, onLateTime }: LineProps) {
  const name = `${row.student?.lastname ?? ''} ${row.student?.firstname ?? ''}`.trim();
  return (
    <li className="flex flex-wrap items-center gap-3 py-2" aria-label={name}>
      <span className="min-w-0 flex-1 text-sm text-slate-800">{name}</span>
      {row.status === 'late' ? (
        <Input
          aria-label={`Heure d'arrivée de ${name}`}
          className="h-8 w-20"
          placeholder="HH:MM"
          maxLength={5}
          value={row.lateArrivalTime ?? ''}
          disabled={readOnly}
          onChange={(event) => onLateTime(event.target.value)}
        />
      ) : null}
      <div className="flex gap-1">
        {MARKS.map((mark) => (
          <button
            key={mark.status}
            type="button"
            title={mark.title}
            aria-label={mark.title}
            aria-pressed={row.status === mark.status}
            disabled={readOnly}
            className={cn(
              'size-8 rounded-md border text-sm font-semibold disabled:opacity-60',
              row.status === mark.status ? mark.on : 'border-slate-300 bg-white text-slate-600 hover:bg-slate-50',
            )}
            onClick={() => onMark(mark.status)}
          >
            {mark.short}
          </button>
        ))}
      </div>
    </li>
  );
}
