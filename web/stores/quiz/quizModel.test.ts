import { describe, expect, it } from 'vitest';
import { defaultQuizState, normaliseQuizState, normaliseSlide, participantDisplayName } from './quizModel';
import { fnv1a32, scopeForEmail } from './quizScope';

describe('question normalisation', () => {
  it.each([
    [{ id: 'a', durationSeconds: 0 }, { durationSeconds: 30, title: 'Question', points: 100, correctIndex: 0 }],
    [{ id: 'a', durationSeconds: 2 }, { durationSeconds: 5 }],
    [{ id: 'a', durationSeconds: 7200.4 }, { durationSeconds: 3600 }],
    [{ id: 'a', points: -5 }, { points: 0 }],
    [{ id: 'a', points: 'many' }, { points: 100 }],
    [{ id: 'a', points: 2_000_000 }, { points: 1_000_000 }],
    [{ id: 'a', options: ['x', 'y', 'z'], correctIndex: 2 }, { correctIndex: 2 }],
    [{ id: 'a', options: ['x', 'y'], correctIndex: 2 }, { correctIndex: 0 }],
    // With fewer than two options the index still counts up to two choices.
    [{ id: 'a', options: ['x'], correctIndex: 1 }, { correctIndex: 1 }],
    [{ id: 'a', correctIndex: 1.5, options: ['x', 'y'] }, { correctIndex: 0 }],
    [{ id: 'a', options: [' x ', 4, 'y', 'z', 'w', 'v', 'u', 't'] }, { options: ['x', '', 'y', 'z', 'w', 'v'] }],
    [{ id: 'a', answerConfirmed: 'no' }, { answerConfirmed: true }],
    [{ id: 'a', answerConfirmed: false }, { answerConfirmed: false }],
    [{ id: 'a', title: `  ${'T'.repeat(100)}` }, { title: 'T'.repeat(80) }],
  ])('%j → %j', (raw, expected) => {
    expect(normaliseSlide(raw)).toMatchObject(expected);
  });

  it('drops a question without a string id', () => {
    expect(normaliseSlide({ id: 4, title: 'x' })).toBeNull();
  });
});

describe('participant names', () => {
  it.each([
    ['team b', 'individual', 1, 'Contestant 2'],
    ['Contestant 12', 'team', 0, 'Team A'],
    ['PARTICIPANT   7', 'individual', 2, 'Contestant 3'],
    ['Team', 'team', 3, 'Team D'],
    ['Team m', 'team', 0, 'Team m'],
    ['The Teamsters', 'team', 0, 'The Teamsters'],
    ['  Ruth  ', 'individual', 0, 'Ruth'],
    [42, 'team', 1, 'Team B'],
  ] as const)('%j as %s at %i shows %j', (name, type, position, shown) => {
    expect(participantDisplayName(name, type, position)).toBe(shown);
  });
});

describe('quiz state normalisation', () => {
  it('keeps the first 100 questions, the first 12 participants and the last 500 results', () => {
    const state = normaliseQuizState({
      slides: Array.from({ length: 120 }, (_, i) => ({ id: `q${i}` })),
      participants: Array.from({ length: 14 }, (_, i) => ({ id: `p${i}`, name: `Player ${i}` })),
      results: Array.from({ length: 600 }, (_, i) => ({ id: `r${i}`, slideId: 'q1', participantId: 'p1' })),
    });
    expect(state.slides).toHaveLength(100);
    expect(state.slides[99].id).toBe('q99');
    expect(state.participants).toHaveLength(12);
    expect(state.results).toHaveLength(500);
    expect(state.results[0].id).toBe('r100');
  });

  it('fills missing result texts from the question, else from its number', () => {
    const state = normaliseQuizState({
      slides: [{ id: 'q1', prompt: 'Who?' }],
      results: [
        { id: 'r1', slideId: 'q1', participantId: 'p' },
        { id: 'r2', slideId: 'gone', participantId: 'p', questionNumber: 4 },
        { id: 'r3', participantId: 'p' },
      ],
    });
    expect(state.results.map((r) => r.questionPrompt)).toEqual(['Who?', 'Question 4']);
    expect(state.results[0]).toMatchObject({ participantName: 'Participant', selectedLabel: '—', correctText: 'Not recorded', questionNumber: 1 });
  });

  it('reads older data with one contestant and scored questions', () => {
    const state = normaliseQuizState({ contestantName: 'Esther', score: 40, scoredSlideIds: ['q1', 7] });
    expect(state.participants).toEqual([{ id: 'participant-1', name: 'Esther', score: 40, lifelinesUsed: [] }]);
    expect(state.usedSlideIds).toEqual(['q1']);
  });

  it('repairs references that point nowhere', () => {
    const state = normaliseQuizState({
      slides: [{ id: 'q1', options: ['a', 'b'] }, { id: 'q2' }],
      currentIndex: 7,
      participants: [{ id: 'a', name: 'Ann' }, { id: 'b', name: 'Ben' }],
      activeParticipantId: 'nobody',
      audienceView: 'participant',
      featuredParticipantId: 'nobody',
      selectedAnswer: 3,
      lifelineState: { participantId: 'nobody', type: 'fifty-fifty' },
      timer: { storedRemaining: 99_999, endsAt: 'soon', started: 1 },
      passScoringMode: 'double',
      maximumPasses: 40,
      appearance: { theme: 'neon', backgroundImage: 'data:image/gif;base64,AAAA', overlayOpacity: 2 },
      introMedia: { type: 'video', dataUrl: 'data:image/png;base64,AAAA' },
    });
    expect(state).toMatchObject({
      currentIndex: 1,
      activeParticipantId: 'b',
      audienceView: 'question',
      featuredParticipantId: null,
      selectedAnswer: null,
      lifelineState: null,
      timer: { storedRemaining: 3600, endsAt: null, started: false },
      passScoringMode: 'half',
      maximumPasses: 11,
      appearance: { theme: 'tavrelin', backgroundImage: null, overlayOpacity: 0.9 },
      introMedia: null,
    });
  });

  it('shows the default participant as Contestant 1 after the first change', () => {
    expect(defaultQuizState().participants[0].name).toBe('Participant 1');
    expect(normaliseQuizState(defaultQuizState()).participants[0].name).toBe('Contestant 1');
  });

  it('gives unreadable data the default state', () => {
    expect(normaliseQuizState('garbage')).toEqual(defaultQuizState());
    expect(normaliseQuizState({ participants: [] }).participants).toHaveLength(1);
  });
});

describe('account scope', () => {
  it.each([
    ['abc', '7aigaz'],
    ['  ABC ', '7aigaz'],
    ['', 'signed-out'],
    [undefined, 'signed-out'],
  ])('%j → %s', (email, scope) => {
    expect(scopeForEmail(email)).toBe(scope);
  });

  it('hashes UTF-16 code units with 32-bit FNV-1a', () => {
    expect(fnv1a32('abc')).toBe(0x1a47e90b);
    expect(fnv1a32('')).toBe(2166136261);
  });
});
