import { describe, expect, it } from 'vitest';
import { liveQuiz, slide, testContext } from './quizFixtures';
import { defaultQuizState, normaliseQuizState } from './quizModel';
import * as play from './quizPlay';
import * as setup from './quizSetup';

const ctx = testContext();

describe('setup operations', () => {
  it('switching to teams renames everyone to the default team name', () => {
    const s = setup.configure(liveQuiz(1, ['Ruth', 'Boaz', 'Naomi'], { phase: 'setup' }), 'team', 'rotation');
    expect(normaliseQuizState(s).participants.map((p) => p.name)).toEqual(['Team A', 'Team B', 'Team C']);
    expect(setup.configure(s, 'team', 'pick').participants.map((p) => p.name)).toEqual(['Team A', 'Team B', 'Team C']);
  });

  it('a participant renamed to a default-looking name shows its position default', () => {
    const s = normaliseQuizState(setup.renameParticipant(liveQuiz(1, ['Ruth', 'Boaz']), 'p2', 'team b')!);
    expect(s.participants[1].name).toBe('Contestant 2');
    expect(setup.renameParticipant(s, 'p2', '   ')).toBeNull();
  });

  it.each([
    ['percentage', 150, 'percentage', 100],
    ['fixed', 2_500_000, 'fixed', 1_000_000],
    ['double', 20, 'off', 20],
    ['half', Number.NaN, 'half', 0],
  ])('pass scoring %s %d stores %s %d', (mode, value, storedMode, storedValue) => {
    expect(setup.configurePassScoring(defaultQuizState(), mode, value)).toMatchObject({ passScoringMode: storedMode, passScoringValue: storedValue });
  });

  it('refuses the 13th participant and the 101st question', () => {
    let s = defaultQuizState();
    for (let i = 0; i < 11; i += 1) s = setup.addParticipant(s, ctx)!;
    expect(s.participants).toHaveLength(12);
    expect(setup.addParticipant(s, ctx)).toBeNull();
    let d = defaultQuizState();
    for (let i = 0; i < 100; i += 1) d = setup.addSlide(d, ctx)!;
    expect(d.slides[99]).toMatchObject({ title: 'Question 100', options: ['', '', '', ''], points: 100, durationSeconds: 30 });
    expect(setup.addSlide(d, ctx)).toBeNull();
  });

  it('removing the active participant hands the turn to the one at the question position', () => {
    const s = liveQuiz(5, ['A1', 'B1', 'C1', 'D1'], { currentIndex: 4, activeParticipantId: 'p3' });
    // 4 modulo the 3 left is 1: the second remaining participant.
    expect(setup.removeParticipant(s, 'p3')!.activeParticipantId).toBe('p2');
    expect(setup.removeParticipant(liveQuiz(1, ['Solo']), 'p1')).toBeNull();
  });

  it('editing the current question resets its waiting timer to the new time', () => {
    const s = liveQuiz(2, ['Ann']);
    expect(setup.updateSlide(s, 'q1', { durationSeconds: 45 })!.timer.storedRemaining).toBe(45);
    const running = play.start(s, 0)!;
    expect(setup.updateSlide(running, 'q1', { durationSeconds: 45 })!.timer).toBe(running.timer);
    expect(setup.updateSlide(s, 'q1', { title: '  ', correctIndex: 9 })!.slides[0]).toMatchObject({ title: 'Question 1', correctIndex: 3 });
  });

  it.each([
    [1, 1, { options: ['Alpha', 'Charlie', 'Delta'], correctIndex: 1, answerConfirmed: false }],
    [3, 3, { options: ['Alpha', 'Bravo', 'Charlie'], correctIndex: 2, answerConfirmed: false }],
    [0, 2, { options: ['Bravo', 'Charlie', 'Delta'], correctIndex: 1 }],
    [3, 1, { options: ['Alpha', 'Bravo', 'Charlie'], correctIndex: 1 }],
  ])('removing option %i with the answer at %i', (removed, correct, expected) => {
    expect(setup.withoutOption(slide(1, { correctIndex: correct }), removed)).toEqual(expected);
  });

  it('replacing the deck resets the game and keeps the name unless given', () => {
    const played = normaliseQuizState({ ...liveQuiz(2, ['Ann']), usedSlideIds: ['q1'], gameEnded: true });
    const s = setup.replaceSlides(played, [slide(7), { bad: true }], '  New deck ')!;
    expect(s).toMatchObject({ name: 'New deck', phase: 'setup', gameEnded: false, usedSlideIds: [], results: [], sessionStartedAt: null });
    expect(s.slides.map((q) => q.id)).toEqual(['q7']);
    expect(setup.replaceSlides(played, [])).toBeNull();
  });
});

describe('lifecycle', () => {
  it.each([
    ['a blank prompt', { slides: [slide(1, { prompt: ' ' })] }],
    ['a blank option', { slides: [slide(1, { options: ['a', ''] })] }],
    ['one option', { slides: [slide(1, { options: ['a'] })] }],
    ['duplicate names', { participants: [{ id: 'a', name: 'Ann' }, { id: 'b', name: ' ann ' }] }],
    ['no questions', { slides: [] }],
  ])('refuses to launch with %s', (_, extra) => {
    expect(setup.startGame(normaliseQuizState({ ...liveQuiz(1, ['Ann', 'Ben'], { phase: 'setup' }), ...extra }), 5)).toBeNull();
  });

  it('an ended quiz launched again starts a fresh, playable game', () => {
    let s = liveQuiz(2, ['Ann', 'Ben']);
    s = normaliseQuizState(play.lockAnswer(play.selectAnswer(s, 1)!, 0)!);
    s = normaliseQuizState(play.revealAnswer(s, ctx)!.state);
    s = setup.endGame(s, 10_000)!;
    expect(s).toMatchObject({ gameEnded: true, audienceView: 'leaderboard' });
    expect(play.select(s, 1)).toBeNull();
    s = setup.returnToSetup(s, 11_000);
    const fresh = setup.startGame(s, 12_000)!;
    expect(fresh).toMatchObject({ phase: 'live', gameEnded: false, results: [], usedSlideIds: [], sessionStartedAt: 12_000, currentIndex: 0 });
    expect(fresh.participants.map((p) => p.score)).toEqual([0, 0]);
    expect(play.select(fresh, 1)).not.toBeNull();
  });

  it('opens on the intro view when opening media is set', () => {
    const media = { type: 'image' as const, dataUrl: 'data:image/png;base64,AAAA', fileName: 'x.png', soundEnabled: false, loop: true };
    const s = setup.startGame(liveQuiz(1, ['Ann'], { phase: 'setup', introMedia: media }), 0)!;
    expect(s.audienceView).toBe('intro');
    expect(setup.setIntroMedia(s, null).audienceView).toBe('question');
  });
});
