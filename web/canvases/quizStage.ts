// What the quiz stage shows, worked out from the quiz state without drawing:
// option tiles and their colours, the status chip, the countdown's tone and
// the background of each theme. The correct option is only ever marked once
// the answer has been revealed.

import { activeLifeline, currentSlide, optionLetter, type QuizState, type QuizTheme } from '../stores/quiz/quizModel';

export type TileState = 'correct' | 'wrong' | 'locked' | 'selected' | 'neutral' | 'muted';

export interface OptionTile {
  letter: string;
  text: string;
  state: TileState;
  /** Removed by the active participant's 50/50: keeps its place, drawn invisible. */
  hidden: boolean;
}

export function optionTiles(state: QuizState): OptionTile[] {
  const slide = currentSlide(state);
  if (!slide) return [];
  const hidden = activeLifeline(state)?.hiddenOptionIndexes ?? [];
  return slide.options.map((text, i) => {
    let tileState: TileState = 'neutral';
    if (state.answerRevealed) {
      if (i === slide.correctIndex) tileState = 'correct';
      else if (i === state.selectedAnswer) tileState = 'wrong';
      else tileState = 'muted';
    } else if (i === state.selectedAnswer) tileState = state.answerLocked ? 'locked' : 'selected';
    return { letter: optionLetter(i), text, state: tileState, hidden: hidden.includes(i) };
  });
}

export function stageStatus(state: QuizState): string {
  const slide = currentSlide(state);
  if (state.answerRevealed && slide) {
    return state.selectedAnswer === slide.correctIndex ? 'Correct answer' : `Correct answer: ${optionLetter(slide.correctIndex)}`;
  }
  if (state.answerLocked) return 'Final answer locked';
  if (state.selectedAnswer === null) return 'Waiting for an answer';
  return `${optionLetter(state.selectedAnswer)} selected · Is that your final answer?`;
}

export type CountdownTone = 'red' | 'amber' | 'calm';

export const countdownTone = (remaining: number): CountdownTone => (remaining <= 0 ? 'red' : remaining <= 10 ? 'amber' : 'calm');

export const STAGE_COLOURS = {
  red: '#f87171',
  amber: '#fbbf24',
  calm: { tavrelin: '#4ade80', 'game-show': '#fde68a', spotlight: '#a5f3fc' } as Record<QuizTheme, string>,
  tiles: {
    correct: { background: '#15803d', border: '#4ade80' },
    wrong: { background: '#b91c1c', border: '#f87171' },
    locked: { background: '#b45309', border: '#fbbf24' },
    selected: { background: '#0369a1', border: '#38bdf8' },
    neutral: { background: 'rgba(255, 255, 255, 0.08)', border: 'rgba(255, 255, 255, 0.22)' },
    muted: { background: 'rgba(255, 255, 255, 0.04)', border: 'rgba(255, 255, 255, 0.1)' },
  } as Record<TileState, { background: string; border: string }>,
};

export function countdownColour(remaining: number, theme: QuizTheme): string {
  const tone = countdownTone(remaining);
  return tone === 'calm' ? STAGE_COLOURS.calm[theme] : STAGE_COLOURS[tone];
}

export const THEME_BACKGROUNDS: Record<QuizTheme, string> = {
  tavrelin: 'radial-gradient(circle at 50% 12%, rgba(30, 190, 105, 0.18), transparent 42%), linear-gradient(145deg, #07140f, #020806 72%)',
  'game-show':
    'radial-gradient(circle at 50% 44%, rgba(67, 45, 163, 0.72), transparent 34%), radial-gradient(circle at 50% 50%, rgba(17, 88, 177, 0.5), transparent 62%), linear-gradient(145deg, #03051d, #07194a 55%, #01020d)',
  spotlight: 'radial-gradient(ellipse at 50% 0%, rgba(27, 187, 230, 0.32), transparent 48%), linear-gradient(160deg, #061923, #02070b 70%)',
};

/** The view actually drawn: intro needs media, participant needs a featured participant. */
export function stageView(state: QuizState): QuizState['audienceView'] {
  if (state.audienceView === 'intro' && !state.introMedia) return 'question';
  if (state.audienceView === 'participant' && !state.participants.some((p) => p.id === state.featuredParticipantId)) return 'question';
  return state.audienceView;
}
