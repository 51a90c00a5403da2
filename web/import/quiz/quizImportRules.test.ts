import { describe, expect, it } from 'vitest';
import { parseQuizCsv, readQuizRows, readQuizText } from './quizImportRules';

const HEADER = ['Question', 'Option A', 'Option B', 'Option C', 'Option D', 'Correct Answer', 'Seconds', 'Points'];
const row = (answer: string, extra: Partial<Record<'seconds' | 'points' | 'c', string>> = {}) => [
  'Who built the ark?',
  'Moses',
  'Abraham',
  extra.c ?? 'Noah',
  'David',
  answer,
  extra.seconds ?? '30',
  extra.points ?? '100',
];
const failure = (fn: () => unknown) => {
  try {
    fn();
  } catch (error) {
    return (error as Error).message;
  }
  return null;
};

describe('CSV', () => {
  it.each([
    ['a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['"x, y","say ""hi""\nthere"\n', [['x, y', 'say "hi"\nthere']]],
    ['a,\n,b', [['a', ''], ['', 'b']]],
  ])('%j', (text, rows) => {
    expect(parseQuizCsv(text)).toEqual(rows);
  });

  it('refuses a file that ends inside a quoted cell', () => {
    expect(failure(() => parseQuizCsv('a,"b\nc'))).toBe('The CSV contains an unfinished quoted cell.');
  });
});

describe('spreadsheet rows', () => {
  it('finds the header below blank rows and counts problem rows from the top of the file', () => {
    const rows = [[], ['', ' '], HEADER, row('C'), row('Z')];
    expect(failure(() => readQuizRows(rows))).toBe('Row 5: Correct Answer must be A–F or exactly match an option.');
  });

  it('matches headers ignoring case and punctuation, in any order', () => {
    const read = readQuizRows([['CORRECT-ANSWER', 'option_b', 'OPTION A', 'question'], ['b', 'Yes', 'No', '\ufeffReady?\u200b']]);
    expect(read.questions).toEqual([{ prompt: 'Ready?', options: ['No', 'Yes'], correctIndex: 1, answerConfirmed: true, durationSeconds: 30, points: 100 }]);
  });

  it.each([['option c'], ['C'], ['  Option   C '], ['NOAH'], ['noah']])('answer %j selects C', (answer) => {
    expect(readQuizRows([HEADER, row(answer)]).questions[0].correctIndex).toBe(2);
  });

  it.each([
    ['', 30],
    ['abc', 30],
    ['2', 5],
    ['7200', 3600],
    ['45.6', 46],
  ])('Seconds %j gives %i', (seconds, expected) => {
    expect(readQuizRows([HEADER, row('A', { seconds })]).questions[0].durationSeconds).toBe(expected);
  });

  it('requires consecutive options from A', () => {
    expect(failure(() => readQuizRows([HEADER, row('A', { c: '' })]))).toBe('Row 2: provide at least two consecutive options starting at A.');
  });

  it('reports a letter that names a blank option instead of dropping the row', () => {
    const header = ['Question', 'Option A', 'Option B', 'Correct Answer'];
    expect(failure(() => readQuizRows([header, ['Q?', 'x', 'y', 'E']]))).toBe('Row 2: Correct Answer E names an option this row leaves blank.');
  });

  it('lists five problems and counts the rest', () => {
    const bad = Array.from({ length: 6 }, () => ['', 'x', 'y', '', '', 'A']);
    expect(failure(() => readQuizRows([HEADER, ...bad]))!.split('\n')).toEqual([
      'Row 2: Question is blank.',
      'Row 3: Question is blank.',
      'Row 4: Question is blank.',
      'Row 5: Question is blank.',
      'Row 6: Question is blank.',
      '…and 1 more problem(s).',
    ]);
  });

  it.each([
    [[], 'The file is empty.'],
    [[['Question', 'Option A', 'Points']], 'Missing columns: Option B, Correct Answer.'],
    [[['Question', 'Option A', 'Option B']], 'Missing column: Correct Answer.'],
    [[HEADER, [], ['  ']], 'No valid questions were found below the header row.'],
  ])('refuses %j', (rows, message) => {
    expect(failure(() => readQuizRows(rows))).toBe(message);
  });

  it('imports at most 100 questions with a warning', () => {
    const read = readQuizRows([HEADER, ...Array.from({ length: 101 }, () => row('A'))]);
    expect(read.questions).toHaveLength(100);
    expect(read.warnings).toEqual(['Only the first 100 questions were imported.']);
  });
});

const WORD_EXAMPLE = (answers: boolean) =>
  [
    '1. What is the first book of the Bible?',
    'Exodus',
    'Genesis',
    'Matthew',
    'Psalms',
    answers ? 'Answer: B' : '',
    '2. Who built the ark?',
    'Moses',
    'Abraham',
    'Noah',
    'David',
    answers ? 'Answer: C' : '',
    '3. Which sea did Moses cross?',
    'Dead Sea',
    'Red Sea',
    'Sea of Galilee',
    'Mediterranean Sea',
    answers ? 'Answer: Red Sea' : '',
  ]
    .filter((p) => p !== '')
    .join('\n\n');

describe('document text', () => {
  it('reads numbered questions with unlabelled choice paragraphs and answer lines', () => {
    const read = readQuizText(WORD_EXAMPLE(true));
    expect(read.warnings).toEqual([]);
    expect(read.questions.map((q) => [q.prompt, q.options.length, q.correctIndex, q.answerConfirmed])).toEqual([
      ['What is the first book of the Bible?', 4, 1, true],
      ['Who built the ark?', 4, 2, true],
      ['Which sea did Moses cross?', 4, 1, true],
    ]);
  });

  it('imports questions without answer lines for review', () => {
    const read = readQuizText(WORD_EXAMPLE(false));
    expect(read.questions.every((q) => !q.answerConfirmed && q.correctIndex === 0)).toBe(true);
    expect(read.warnings).toEqual([
      '3 questions have no answer key. They were imported for review and cannot be used live until a correct answer is selected.',
    ]);
  });

  it('takes answer, time and points out of the block', () => {
    const read = readQuizText('Question 4) Who led Israel?\r\nA. Moses B) Aaron\nc. Miriam\nAnswer: B\nTime: 45 seconds\nPoints: 200');
    expect(read.questions).toEqual([
      { prompt: 'Who led Israel?', options: ['Moses', 'Aaron', 'Miriam'], correctIndex: 1, answerConfirmed: true, durationSeconds: 45, points: 200 },
    ]);
    expect(JSON.stringify(read.questions)).not.toMatch(/Answer|Time|Points/);
  });

  it('does not shift the answer when a label is missing', () => {
    const read = readQuizText('1. Pick one\nA) First\nC) Third\nAnswer: C\n\n2. Another\nA) x\nB) y\nAnswer: E');
    expect(read.questions[0]).toMatchObject({ options: ['First', 'Third'], correctIndex: 1, answerConfirmed: true });
    expect(read.questions[1]).toMatchObject({ correctIndex: 0, answerConfirmed: false });
  });

  it('reads an unnumbered first question and warns about the introduction and skipped questions', () => {
    const text = [
      'Harvest quiz night',
      'Who was swallowed by a great fish?',
      'Jonah',
      'Peter',
      'Paul',
      'Amos',
      'Correct answer: A',
      '2. Incomplete question with one choice',
      'A) Only',
      '3. ',
      'A) x B) y',
    ].join('\n\n');
    const read = readQuizText(text);
    expect(read.questions.map((q) => q.prompt)).toEqual(['Who was swallowed by a great fish?']);
    expect(read.warnings).toEqual([
      '1 incomplete question was skipped (3).',
      'Introductory text outside numbered questions was ignored.',
    ]);
  });

  it('refuses text without a complete question', () => {
    expect(failure(() => readQuizText('Just some notes\n\nNothing numbered'))).toBe(
      'No complete questions were recognised. Number each question and place each choice on its own line; A–F labels are optional.',
    );
  });
});
