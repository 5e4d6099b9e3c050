import { describe, expect, it } from 'vitest';
import type { GroupStudentRow } from '@/services/classrooms.service';
import { applyAssignments, changedAssignments, countByGroup, type GroupChoices } from './group-distribution';

const row = (registrationId: string, groupId: string | null): GroupStudentRow => ({
  registrationId,
  groupId,
  student: { fullname: `Élève ${registrationId}` },
});

// Ada in A, Bia in B, Cyr in none, Dan in a group the class no longer has.
const rows = [row('ada', 'A'), row('bia', 'B'), row('cyr', null), row('dan', 'gone')];
const groups = new Set(['A', 'B', 'C']);
const choices = (entries: [string, string | null][] = []): GroupChoices => new Map(entries);

describe('group distribution', () => {
  it.each([
    {
      name: 'no choice: the service rows, a vanished group counting as none',
      choices: choices(),
      counts: { A: 1, B: 1, C: 0 },
      withoutGroup: 2,
      sent: [],
    },
    {
      name: 'a pupil moved to another group and one taken out',
      choices: choices([
        ['ada', 'C'],
        ['bia', null],
      ]),
      counts: { A: 0, B: 0, C: 1 },
      withoutGroup: 3,
      sent: [
        { registrationId: 'ada', groupId: 'C' },
        { registrationId: 'bia', groupId: null },
      ],
    },
    {
      name: 'a pupil moved back to its first group is still sent',
      choices: choices([['ada', 'A']]),
      counts: { A: 1, B: 1, C: 0 },
      withoutGroup: 2,
      sent: [{ registrationId: 'ada', groupId: 'A' }],
    },
    {
      name: 'pupils without group put into one, sent in the rows order',
      choices: choices([
        ['dan', 'B'],
        ['cyr', 'B'],
      ]),
      counts: { A: 1, B: 3, C: 0 },
      withoutGroup: 0,
      sent: [
        { registrationId: 'cyr', groupId: 'B' },
        { registrationId: 'dan', groupId: 'B' },
      ],
    },
    {
      name: 'a choice for a deleted group or a pupil no longer listed is dropped',
      choices: choices([
        ['ada', 'deleted'],
        ['left-school', 'A'],
      ]),
      counts: { A: 1, B: 1, C: 0 },
      withoutGroup: 2,
      sent: [],
    },
  ])('$name', ({ choices: chosen, counts, withoutGroup, sent }) => {
    const result = countByGroup(rows, chosen, groups);
    expect(Object.fromEntries(result.byGroup)).toEqual(counts);
    expect(result.withoutGroup).toBe(withoutGroup);
    expect(changedAssignments(rows, chosen, groups)).toEqual(sent);
  });

  it('applies assignments to the rows, marking only the moved ones', () => {
    const next = applyAssignments(
      rows,
      [
        { registrationId: 'bia', groupId: null },
        { registrationId: 'cyr', groupId: 'A' },
      ],
      { __offlinePending: true } as Partial<GroupStudentRow>,
    );
    expect(next.map((r) => [r.registrationId, r.groupId, '__offlinePending' in r])).toEqual([
      ['ada', 'A', false],
      ['bia', null, true],
      ['cyr', 'A', true],
      ['dan', 'gone', false],
    ]);
  });
});
