import { describe, expect, it } from 'vitest';
import type { QueueEntry } from '@/core/offline-queue';
import type { Attendance, ClassSession, ProgramItem } from '@/services/sessions.service';
import {
  branchLabel,
  buildSyncPayload,
  canClose,
  completeRoster,
  countRollCall,
  filterRollCall,
  findQueuedSession,
  isTimeInRange,
  isTimeShape,
  markRow,
  maskTime,
  rosterFromPayload,
  summaryBadges,
  timePart,
  toggledLeafIds,
  visibleProgram,
  type SessionDraft,
} from './session-rules';

const row = (studentId: string, status: Attendance['status'], extra: Partial<Attendance> = {}): Attendance => ({
  id: '',
  studentId,
  student: { id: studentId, firstname: `F${studentId}`, lastname: `L${studentId}` },
  status,
  lateArrivalTime: null,
  comment: null,
  ...extra,
});
const student = (id: string) => ({ id, firstname: `F${id}`, lastname: `L${id}`, registrationId: `r${id}` });

describe('time fields', () => {
  it.each([
    ['8', '8'],
    ['81', '81'],
    ['815', '81:5'],
    ['0815', '08:15'],
    ['08:15', '08:15'],
    ['08h15x9', '08:15'],
    ['123456', '12:34'],
    ['', ''],
  ])('masks %j as %j', (raw, masked) => expect(maskTime(raw)).toBe(masked));

  it.each([
    ['08:15', true, true],
    ['23:59', true, true],
    ['24:00', true, false],
    ['12:60', true, false],
    ['81:5', false, false],
    ['8:15', false, false],
    ['', false, false],
  ])('%j: shape %s, in range %s', (value, shape, range) => {
    expect(isTimeShape(value)).toBe(shape);
    expect(isTimeInRange(value)).toBe(range);
  });

  it.each([
    ['2026-12-16T08:15:00', '08:15'],
    ['08:15:00', '08:15'],
    ['08:15', '08:15'],
    [null, ''],
  ])('reads the time of %j', (value, hm) => expect(timePart(value)).toBe(hm));
});

describe('sync payload', () => {
  const draft: SessionDraft = {
    clientId: 'c-1',
    timetableId: 't1',
    sessionDate: '2026-12-16',
    completed: false,
    lessonContent: '',
    arrival: '',
    departure: '',
    attendances: [],
  };
  it.each([
    { name: 'bare', change: {}, expected: { status: 'in_progress', attendances: [] } },
    {
      name: 'valid times and content, completed',
      change: { completed: true, arrival: '08:05', departure: '09:00', lessonContent: 'Fractions' },
      expected: {
        status: 'completed',
        lessonContent: 'Fractions',
        teacherArrivalTime: '2026-12-16T08:05:00',
        teacherDepartureTime: '2026-12-16T09:00:00',
        attendances: [],
      },
    },
    { name: 'half-typed time and blank content left out', change: { arrival: '81:5', lessonContent: '  \n' }, expected: { status: 'in_progress', attendances: [] } },
    {
      name: 'marked pupils only, late time when set',
      change: { attendances: [row('a', 'present'), row('b', 'unmarked'), row('c', 'late', { lateArrivalTime: '08:20' }), row('d', 'absent')] },
      expected: {
        status: 'in_progress',
        attendances: [
          { studentId: 'a', status: 'present' },
          { studentId: 'c', status: 'late', lateArrivalTime: '08:20' },
          { studentId: 'd', status: 'absent' },
        ],
      },
    },
  ])('$name', ({ change, expected }) => {
    expect(buildSyncPayload({ ...draft, ...change })).toEqual({ clientId: 'c-1', timetableId: 't1', sessionDate: '2026-12-16', ...expected });
  });
});

describe('resume search', () => {
  const entry = (id: string, endpoint: string, body: unknown): QueueEntry => ({
    id,
    endpoint,
    method: 'POST',
    body,
    idempotencyKey: id,
    meta: { description: '' },
    timestamp: 1,
    status: 'pending',
    retryCount: 0,
  });
  const sync = (clientId: string, timetableId: string, sessionDate: string) =>
    entry(clientId, '/api/sessions/sync', { sessions: [{ clientId, timetableId, sessionDate, status: 'in_progress', attendances: [] }] });
  const entries = [
    entry('x', '/api/other', { sessions: [{ clientId: 'x', timetableId: 't1', sessionDate: '2026-12-16' }] }),
    entry('y', '/api/sessions/sync', { sessions: [] }),
    sync('other-day', 't1', '2026-12-15'),
    sync('other-slot', 't2', '2026-12-16'),
    sync('wanted', 't1', '2026-12-16'),
  ];
  it.each([
    ['t1', '2026-12-16', 'wanted'],
    ['t1', '2026-12-15', 'other-day'],
    ['t3', '2026-12-16', null],
  ])('slot %s on %s → %s', (timetableId, date, clientId) => {
    expect(findQueuedSession(entries, timetableId, date)?.clientId ?? null).toBe(clientId);
  });
});

describe('roll call', () => {
  const session = (extra: Partial<ClassSession>): ClassSession =>
    ({ id: 's1', attendances: [row('a', 'present'), row('b', 'unmarked')], ...extra }) as ClassSession;
  it.each([
    { name: 'whole class gains a new pupil', extra: {}, ids: ['a', 'b', 'c'] },
    { name: 'group slot keeps its roster', extra: { group: { id: 'g1' } }, ids: ['a', 'b'] },
    { name: 'joint course keeps its roster', extra: { joint: { with: [] } }, ids: ['a', 'b'] },
  ])('$name', ({ extra, ids }) => {
    const rows = completeRoster(session(extra), [student('a'), student('c')]);
    expect(rows.map((r) => r.studentId)).toEqual(ids);
    expect(rows.find((r) => r.studentId === 'a')?.status).toBe('present');
    expect(rows.find((r) => r.studentId === 'c')?.status ?? 'unmarked').toBe('unmarked');
  });

  it('lays queued marks over the roster, and names unknown pupils "Eleve"', () => {
    const payload = {
      clientId: 'c',
      timetableId: 't',
      sessionDate: 'd',
      status: 'in_progress' as const,
      attendances: [{ studentId: 'b', status: 'late' as const, lateArrivalTime: '08:10' }, { studentId: 'z', status: 'absent' as const }],
    };
    const rows = rosterFromPayload(payload, [row('a', 'present'), row('b', 'unmarked')]);
    expect(rows.map((r) => [r.studentId, r.status, r.lateArrivalTime, r.student.lastname])).toEqual([
      ['a', 'present', null, 'La'],
      ['b', 'late', '08:10', 'Lb'],
      ['z', 'absent', null, 'Eleve'],
    ]);
    expect(rosterFromPayload(payload, []).map((r) => r.student.lastname)).toEqual(['Eleve', 'Eleve']);
  });

  it('marks late with the line time or now; present clears it, so late again takes now', () => {
    const late = markRow(row('a', 'unmarked'), 'late', '09:05');
    expect(late.lateArrivalTime).toBe('09:05');
    expect(markRow({ ...late, lateArrivalTime: '08:40' }, 'late', '09:10').lateArrivalTime).toBe('08:40');
    const present = markRow(late, 'present', '09:10');
    expect(present.lateArrivalTime).toBeNull();
    expect(markRow(present, 'late', '09:12').lateArrivalTime).toBe('09:12');
  });

  it.each([
    { statuses: ['present', 'absent', 'late', 'unmarked', 'unmarked'], badges: ['2 non marqués', '1 P', '1 A', '1 R', '5 élèves'] },
    { statuses: ['present'], badges: ['1 P', '0 A', '0 R', '1 élève'] },
    { statuses: ['unmarked'], badges: ['1 non marqué', '0 P', '0 A', '0 R', '1 élève'] },
  ] as const)('summary of $statuses', ({ statuses, badges }) => {
    expect(summaryBadges(countRollCall(statuses.map((status) => ({ status }))))).toEqual(badges);
  });

  it('searches first and last names ignoring case', () => {
    const rows = [row('1', 'present', { student: { id: '1', firstname: 'Kofi', lastname: 'MENSAH' } }), row('2', 'present', { student: { id: '2', firstname: 'Ama', lastname: 'Koné' } })];
    expect(filterRollCall(rows, 'ko').map((r) => r.studentId)).toEqual(['1', '2']);
    expect(filterRollCall(rows, 'mens').map((r) => r.studentId)).toEqual(['1']);
    expect(filterRollCall(rows, 'zz')).toEqual([]);
  });

  const marked = Array.from({ length: 30 }, () => ({ status: 'present' as const }));
  it.each([
    { name: 'all good', change: {}, ok: true },
    { name: 'one of 30 unmarked', change: { attendances: [...marked.slice(1), { status: 'unmarked' as const }] }, ok: false },
    { name: 'hour out of range', change: { arrival: '24:00' }, ok: false },
    { name: 'minutes out of range', change: { departure: '09:61' }, ok: false },
    { name: 'half-typed time', change: { departure: '09:0' }, ok: false },
    { name: 'arrival after departure', change: { arrival: '09:30' }, ok: false },
    { name: 'arrival equal to departure', change: { arrival: '09:00' }, ok: true },
    { name: 'blank content', change: { lessonContent: '   ' }, ok: false },
  ])('close: $name', ({ change, ok }) => {
    expect(canClose({ attendances: marked, arrival: '08:00', departure: '09:00', lessonContent: 'Fractions', ...change })).toBe(ok);
  });
});

describe('programme tree', () => {
  const leaf = (id: string, status: string, covering: string[] = []): ProgramItem => ({ id, title: id, isLeaf: true, status, coveringSessionIds: covering });
  const items: ProgramItem[] = [
    { id: 'ch1', title: 'ch1', isLeaf: false, children: [leaf('1a', 'done', ['old']), leaf('1b', 'done', ['s1'])] },
    { id: 'ch2', title: 'ch2', isLeaf: false, children: [leaf('2a', 'done', ['old']), leaf('2b', 'done', ['old'])] },
    {
      id: 'ch3',
      title: 'ch3',
      isLeaf: false,
      children: [leaf('3a', 'in_progress', ['old']), { id: 'sub', title: 'sub', isLeaf: false, children: [leaf('3b', 'pending'), leaf('3c', 'done', ['s1'])] }],
    },
  ];
  it('hides leaves closed elsewhere and empty branches, and counts what is left to treat', () => {
    const shape = (nodes: ReturnType<typeof visibleProgram>): unknown =>
      nodes.map((n) => (n.item.isLeaf ? n.item.id : [n.item.id, branchLabel(n.toTreat), shape(n.children)]));
    expect(shape(visibleProgram(items, 's1'))).toEqual([
      ['ch1', '✓', ['1b']],
      ['ch3', '2 à traiter', ['3a', ['sub', '1 à traiter', ['3b', '3c']]]],
    ]);
    expect(visibleProgram([items[1]], 's1')).toEqual([]);
  });

  it.each([
    ['3b', ['1b', '3c', '3b']],
    ['1b', ['3c']],
  ])('toggling %s sends %j', (leafId, ids) => expect(toggledLeafIds(items, 's1', leafId)).toEqual(ids));
});
