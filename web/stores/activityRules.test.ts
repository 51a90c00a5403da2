import { describe, expect, it } from 'vitest';
import { activityCsv, capList, filterActivity, makeEntry, normaliseActivityList, type ActivityEntry } from './activityRules';
import { collaborationActivity, programmeActivity, quizActivity } from './activityEntries';

const entry = (i: number, over: Partial<ActivityEntry> = {}): ActivityEntry => ({
  id: `id-${i}`,
  occurredAt: Date.UTC(2025, 2, 9, 18, 4, 5, 123) + i * 1000,
  category: 'timer',
  action: `Action ${i}`,
  detail: `Detail ${i}.`,
  actor: 'Operator',
  ...over,
});

describe('entries', () => {
  it('cuts texts to their limits and falls back to "Operator"', () => {
    const e = makeEntry({ category: 'timer', action: `  ${'a'.repeat(100)}  `, detail: 'd'.repeat(300), actor: '    ' }, 'x', 1);
    expect(e.action).toBe('a'.repeat(80));
    expect(e.detail).toHaveLength(240);
    expect(e.actor).toBe('Operator');
    expect(makeEntry({ category: 'quiz', action: 'A', detail: 'B' }, 'y', 2).actor).toBe('Operator');
    expect(makeEntry({ category: 'quiz', action: 'A', detail: 'B', actor: `  ${'Z'.repeat(90)}` }, 'y', 2).actor).toBe('Z'.repeat(80));
  });

  it('keeps the newest 750: the 751st entry drops the oldest', () => {
    const list = capList(Array.from({ length: 751 }, (_, i) => entry(i)));
    expect(list).toHaveLength(750);
    expect(list[0].id).toBe('id-1');
    expect(list[749].id).toBe('id-750');
  });

  it('drops damaged entries one by one and keeps "system" entries from older versions', () => {
    const loaded = normaliseActivityList([
      entry(1),
      { ...entry(2), id: 7 },
      { ...entry(3), occurredAt: '2025' },
      { ...entry(4), category: 'weather' },
      { ...entry(5), actor: null },
      null,
      'text',
      entry(6, { category: 'system' }),
    ]);
    expect(loaded.map((e) => e.id)).toEqual(['id-1', 'id-6']);
    expect(filterActivity(loaded, 'system', '').map((e) => e.id)).toEqual(['id-6']);
  });
});

describe('filter', () => {
  const log = [
    entry(1, { category: 'quiz', action: 'Quiz started', detail: 'Bible quiz started with 4 teams.' }),
    entry(2, { category: 'timer', action: 'Timer started' }),
    entry(3, { category: 'quiz', action: 'Quiz reset', detail: 'Scores for Bible quiz were reset.' }),
    entry(4, { category: 'quiz', action: 'Quiz completed', detail: 'Music round ended.', actor: 'Sam' }),
  ];
  it.each<[Parameters<typeof filterActivity>[1], string, string[]]>([
    ['all', '', ['id-4', 'id-3', 'id-2', 'id-1']],
    ['quiz', '  BIBLE ', ['id-3', 'id-1']],
    ['quiz', 'sam', ['id-4']],
    ['timer', 'quiz', []],
  ])('%s / %j', (filter, search, ids) => {
    expect(filterActivity(log, filter, search).map((e) => e.id)).toEqual(ids);
  });
});

describe('CSV', () => {
  it('quotes every cell, doubles quotes, guards formulas and joins rows with CRLF', () => {
    const csv = activityCsv([
      entry(0, { action: 'Say "hello"', detail: '-5 minutes', actor: '=SUM(A1)' }),
      entry(1, { category: 'programme', action: '+1', detail: '@home', actor: 'Ann, Bo' }),
    ]);
    expect(csv).toBe(
      [
        '"Date and time","Category","Action","Detail","Actor"',
        `"2025-03-09T18:04:05.123Z","timer","Say ""hello""","'-5 minutes","'=SUM(A1)"`,
        `"2025-03-09T18:04:06.123Z","programme","'+1","'@home","Ann, Bo"`,
      ].join('\r\n'),
    );
    expect(csv.endsWith('\r\n')).toBe(false);
  });

  it('an empty list exports only the header', () => {
    expect(activityCsv([])).toBe('"Date and time","Category","Action","Detail","Actor"');
  });
});

describe('entry wording', () => {
  it.each([
    [programmeActivity.recoveryApproved(1, 5).detail, '1 upcoming item was adjusted to recover 5 minutes.'],
    [programmeActivity.recoveryApproved(3, 5).detail, '3 upcoming items were adjusted to recover 5 minutes.'],
    [programmeActivity.recoveryApproved(1, 1).detail, '1 upcoming item was adjusted to recover 1 minute.'],
    [programmeActivity.recoveryApproved(2, 0).detail, '2 upcoming items were adjusted to recover 0 minutes.'],
    [programmeActivity.launched('Gala', '01:00', 'Welcome').detail, 'Gala opened in the operator console and is ready to start. Main timer set to 01:00 for Welcome.'],
    [programmeActivity.launched('Gala', '05:00', '  ').detail, 'Gala opened in the operator console and is ready to start. Main timer set to 05:00 for the first item.'],
    [collaborationActivity.timingRequestReceived('Jo', 'Event Lead', 299_000).detail, 'Event Lead requested a 5 minute adjustment.'],
    [collaborationActivity.timingDecision('Jo', false).action, 'Timing request declined'],
    [collaborationActivity.timingDecision('Jo', true).detail, "Jo's request was applied."],
    [collaborationActivity.reorderDecision('Jo', true).detail, "Jo's programme reorder was approved."],
    [quizActivity.answerRecorded(true, 3, 'Team A', 10, true).detail, 'Question 3: Team A received 10 points on a passed question.'],
    [quizActivity.completed('Finals', 1).detail, 'Finals ended after 1 recorded answer.'],
    [quizActivity.completed('Finals', 2).detail, 'Finals ended after 2 recorded answers.'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('collaboration receipts carry the sender as actor and never the message text', () => {
    expect(collaborationActivity.messageReceived('Pastor Jo', 'Event Lead', true)).toEqual({
      category: 'collaboration',
      action: 'Urgent message received',
      detail: 'Message received from Event Lead. Content is not stored in the activity log.',
      actor: 'Pastor Jo',
    });
  });
});
