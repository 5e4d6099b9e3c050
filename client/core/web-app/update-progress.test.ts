import { describe, expect, it } from 'vitest';
import type { DownloadEvent } from './shell-bridge';
import { initialProgress, percentOf, progressStep } from './update-progress';

function percents(events: DownloadEvent[]): Array<number | null> {
  let state = initialProgress;
  const shown: Array<number | null> = [];
  for (const event of events) {
    const step = progressStep(state, event);
    state = step.state;
    if (step.report) shown.push(percentOf(step.report));
  }
  return shown;
}

describe('update progress', () => {
  it.each([
    {
      name: '1 then 2 bytes of 3',
      events: [
        { event: 'Started', data: { contentLength: 3 } },
        { event: 'Progress', data: { chunkLength: 1 } },
        { event: 'Progress', data: { chunkLength: 2 } },
        { event: 'Finished' },
      ],
      shown: [0, 33, 100, 100],
    },
    {
      name: 'unknown size',
      events: [
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 10 } },
        { event: 'Progress', data: { chunkLength: 10 } },
        { event: 'Finished' },
      ],
      shown: [null, null, null],
    },
    {
      name: 'halves round up',
      events: [
        { event: 'Started', data: { contentLength: 8 } },
        { event: 'Progress', data: { chunkLength: 1 } },
        { event: 'Progress', data: { chunkLength: 3 } },
      ],
      shown: [0, 13, 50],
    },
    {
      name: '2 of 3 rounds to 67',
      events: [
        { event: 'Started', data: { contentLength: 3 } },
        { event: 'Progress', data: { chunkLength: 2 } },
      ],
      shown: [0, 67],
    },
    {
      name: 'more bytes than announced stay at 100',
      events: [
        { event: 'Started', data: { contentLength: 2 } },
        { event: 'Progress', data: { chunkLength: 5 } },
      ],
      shown: [0, 100],
    },
    {
      name: 'a new start resets the count',
      events: [
        { event: 'Started', data: { contentLength: 4 } },
        { event: 'Progress', data: { chunkLength: 2 } },
        { event: 'Started', data: { contentLength: 4 } },
        { event: 'Progress', data: { chunkLength: 1 } },
      ],
      shown: [0, 50, 0, 25],
    },
  ] as Array<{ name: string; events: DownloadEvent[]; shown: Array<number | null> }>)('$name', ({ events, shown }) => {
    expect(percents(events)).toEqual(shown);
  });

  it('reports (downloaded, total) as the events arrive', () => {
    let state = initialProgress;
    const reports = [];
    for (const event of [
      { event: 'Started', data: { contentLength: 3 } },
      { event: 'Progress', data: { chunkLength: 1 } },
      { event: 'Finished' },
    ] as DownloadEvent[]) {
      const step = progressStep(state, event);
      state = step.state;
      reports.push(step.report);
    }
    expect(reports).toEqual([
      { downloaded: 0, total: 3 },
      { downloaded: 1, total: 3 },
      { downloaded: 3, total: 3 },
    ]);
  });
});
