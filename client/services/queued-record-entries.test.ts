import { beforeEach, describe, expect, it } from 'vitest';
import { freshStorage } from '@/test/fakes';
import { queueStore } from '@/core/offline-queue';
import { mergeListByKey } from '@/core/offline-queue/merge';
import { newTempId } from '@/core/temp-ids';
import { queueListOfPendingRecord, RECORD_SYNCED_MESSAGE } from './queued-record-entries';

beforeEach(async () => {
  freshStorage();
  await queueStore.clear();
});

const tempId = newTempId();
const save = (value: number) => ({
  recordId: tempId,
  endpoint: `/api/assessments/${tempId}/grades`,
  body: { grades: [{ studentId: 's1', value }] },
  queueId: `grades-${tempId}`,
  merge: mergeListByKey('grades', 'studentId'),
  description: 'Saisie de 1 note',
  offlineResult: { savedCount: 1 },
});

describe('lists of a record created offline', () => {
  it('go to the queue behind the waiting creation, merged', async () => {
    await queueStore.enqueue({
      endpoint: '/api/assessments',
      method: 'POST',
      body: {},
      clientEntityId: tempId,
      meta: { description: 'c' },
    });
    expect(await queueListOfPendingRecord(save(12))).toEqual({ savedCount: 1, __queuedOffline: true });
    await queueListOfPendingRecord({ ...save(14), body: { grades: [{ studentId: 's2', value: 14 }] } });
    const entry = await queueStore.get(`grades-${tempId}`);
    expect(entry?.endpoint).toBe(`/api/assessments/${tempId}/grades`);
    expect(entry?.body).toEqual({
      grades: [
        { studentId: 's1', value: 12 },
        { studentId: 's2', value: 14 },
      ],
    });
  });

  it('once the creation is replayed, join the entry already pointed at the service id', async () => {
    await queueStore.upsert(`grades-${tempId}`, {
      endpoint: '/api/assessments/a-real/grades',
      method: 'POST',
      body: { grades: [{ studentId: 's1', value: 12 }] },
      meta: { description: 'Saisie de 1 note' },
    });
    await queueListOfPendingRecord(save(15));
    const entry = await queueStore.get(`grades-${tempId}`);
    expect(entry?.endpoint).toBe('/api/assessments/a-real/grades');
    expect(entry?.body).toEqual({ grades: [{ studentId: 's1', value: 15 }] });
  });

  it('are refused when nothing will create the record', async () => {
    await expect(queueListOfPendingRecord(save(12))).rejects.toMatchObject({ message: RECORD_SYNCED_MESSAGE, status: 409 });
    expect(await queueStore.getAll()).toEqual([]);
  });
});
