// The quiz stage: the question with its options and countdown, the
// leaderboard, one participant's performance, or the opening media. Light
// text on a dark stage in one of three themes or over the operator's own
// background. Fills a screen (quiz display window) or a 16:9 preview box;
// every size follows the box, so any window shows the same composition.

import { useRef, type CSSProperties, type ReactNode } from 'react';
import { formatTimerClock } from '../formats/timerClock';
import { activeLifeline, activeParticipant, currentSlide, timerRemaining, type QuizState } from '../stores/quiz/quizModel';
import { jointLeaders, rankParticipants } from '../stores/quiz/quizRanking';
import './canvas.css';
import { FitLine } from './FitLine';
import { countdownColour, optionTiles, stageStatus, stageView, STAGE_COLOURS, THEME_BACKGROUNDS } from './quizStage';
import type { CanvasVariant } from './StageCanvas';
import { FONT_STACKS } from './stageLayout';
import { useBoxSize } from './useBoxSize';

const number = (n: number) => n.toLocaleString();
const MUTED = 'rgba(255, 255, 255, 0.68)';

interface Props {
  state: QuizState;
  now: number;
  variant?: CanvasVariant;
}

/** One design unit in pixels: the composition is laid out for 1280 by 720. */
const unitFor = (width: number, height: number) => Math.max(0.2, Math.min(width / 1280, height / 720));

function Trophy({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="#fbbf24" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" role="img" aria-label="Leader">
      <path d="M8 21h8M12 17v4M7 4h10v5a5 5 0 0 1-10 0V4ZM17 5h3v2a3 3 0 0 1-3 3M7 5H4v2a3 3 0 0 0 3 3" />
    </svg>
  );
}

function Badge({ children, u }: { children: ReactNode; u: number }) {
  return (
    <span style={{ fontSize: 14 * u, fontWeight: 700, padding: `${3 * u}px ${10 * u}px`, borderRadius: 999, background: 'rgba(251, 191, 36, 0.2)', color: '#fde68a', whiteSpace: 'nowrap' }}>
      {children}
    </span>
  );
}

function QuestionView({ state, now, u, variant, boxWidth }: { state: QuizState; now: number; u: number; variant: CanvasVariant; boxWidth: number }) {
  const slide = currentSlide(state);
  const player = activeParticipant(state);
  const lifeline = activeLifeline(state);
  const tiles = optionTiles(state);
  const remaining = timerRemaining(state.timer, now);
  const ranked = rankParticipants(state.participants).slice(0, 3);
  const headline = slide ? slide.prompt || slide.title : '';
  const headlineSize = (headline.length > 220 ? 28 : headline.length > 120 ? 36 : 46) * u;
  const percentages = lifeline?.type === 'ask-audience' && lifeline.audiencePercentages?.some((p) => p > 0) ? lifeline.audiencePercentages : null;
  const countdownSize = variant === 'fullscreen' ? 'clamp(4rem, 14vw, 9rem)' : `${Math.min(144, Math.max(64, 0.14 * 1280)) * u}px`;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%', padding: `${28 * u}px ${44 * u}px`, gap: 14 * u, boxSizing: 'border-box' }}>
      <div className="tavrelin-ellipsis" data-testid="quiz-stage-heading" style={{ fontSize: 20 * u, fontWeight: 600, color: MUTED, letterSpacing: '0.02em' }}>
        {state.name} · {state.bonusAttempt ? 'Passed to: ' : 'Playing: '}
        <span style={{ color: '#ffffff' }}>{player?.name ?? 'Participant'}</span>
      </div>
      {!slide ? (
        <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 40 * u, color: MUTED }}>Waiting for the first question…</div>
      ) : (
        <>
          <div style={{ textAlign: 'center' }}>
            <div data-testid="quiz-stage-prompt" style={{ fontSize: headlineSize, fontWeight: 800, lineHeight: 1.15, overflowWrap: 'anywhere' }}>
              {headline}
            </div>
            {slide.prompt && slide.title && (
              <div className="tavrelin-ellipsis" style={{ fontSize: 18 * u, color: MUTED, marginTop: 6 * u }}>
                {slide.title}
              </div>
            )}
          </div>
          {tiles.some((t) => t.text) && (
            <div data-testid="quiz-stage-options" style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 12 * u }}>
              {tiles.map((tile) => (
                <div
                  key={tile.letter}
                  data-testid="quiz-stage-option"
                  data-state={tile.state}
                  aria-hidden={tile.hidden || undefined}
                  style={{
                    visibility: tile.hidden ? 'hidden' : 'visible',
                    display: 'flex',
                    alignItems: 'center',
                    gap: 14 * u,
                    padding: `${12 * u}px ${16 * u}px`,
                    borderRadius: 14 * u,
                    border: `${2 * u}px solid ${STAGE_COLOURS.tiles[tile.state].border}`,
                    background: STAGE_COLOURS.tiles[tile.state].background,
                    opacity: tile.state === 'muted' ? 0.55 : 1,
                    minWidth: 0,
                  }}
                >
                  <span
                    style={{ flex: 'none', width: 40 * u, height: 40 * u, borderRadius: '50%', display: 'flex', alignItems: 'center', justifyContent: 'center', fontWeight: 800, fontSize: 20 * u, background: 'rgba(255, 255, 255, 0.16)' }}
                  >
                    {tile.letter}
                  </span>
                  <span style={{ fontSize: 24 * u, fontWeight: 600, lineHeight: 1.2, overflowWrap: 'anywhere' }}>{tile.text || '—'}</span>
                </div>
              ))}
            </div>
          )}
          {percentages && (
            <div data-testid="quiz-stage-audience" style={{ display: 'flex', gap: 10 * u, justifyContent: 'center' }}>
              {percentages.map((p, i) => (
                <div key={i} style={{ textAlign: 'center', padding: `${6 * u}px ${16 * u}px`, borderRadius: 10 * u, background: 'rgba(255, 255, 255, 0.1)' }}>
                  <div style={{ fontSize: 26 * u, fontWeight: 800 }}>{p}%</div>
                  <div style={{ fontSize: 13 * u, color: MUTED }}>Option {tiles[i]?.letter}</div>
                </div>
              ))}
            </div>
          )}
          {lifeline?.type === 'nominate-helper' && lifeline.helperName && (
            <div style={{ textAlign: 'center', fontSize: 20 * u, color: '#fde68a' }}>
              Helping {player?.name}: {lifeline.helperName}
            </div>
          )}
          <div style={{ flex: 1, minHeight: 0, display: 'grid', gridTemplateColumns: 'minmax(0, 1fr) auto minmax(0, 1fr)', alignItems: 'center', gap: 20 * u }}>
            <div style={{ minWidth: 0 }}>
              <span
                data-testid="quiz-stage-status"
                style={{ display: 'inline-block', fontSize: 18 * u, fontWeight: 700, padding: `${6 * u}px ${14 * u}px`, borderRadius: 999, background: 'rgba(255, 255, 255, 0.12)' }}
              >
                {stageStatus(state)}
              </span>
              <div style={{ fontSize: 16 * u, color: MUTED, marginTop: 8 * u }}>
                Question {state.currentIndex + 1} of {state.slides.length}
              </div>
            </div>
            <FitLine
              data-testid="quiz-stage-countdown"
              text={formatTimerClock(remaining)}
              width={boxWidth * 0.42}
              style={{ fontSize: countdownSize, fontWeight: 800, fontFamily: FONT_STACKS.mono, color: countdownColour(remaining, state.appearance.theme), lineHeight: 1, textAlign: 'center' }}
            />
            <div style={{ minWidth: 0, textAlign: 'right' }}>
              {state.participants.length > 1 &&
                ranked.map((p, i) => (
                  <div key={p.id} className="tavrelin-ellipsis" style={{ fontSize: 16 * u, color: i === 0 ? '#ffffff' : MUTED, lineHeight: 1.5 }}>
                    {i + 1}. {p.name} · {number(p.score)}
                  </div>
                ))}
            </div>
          </div>
        </>
      )}
    </div>
  );
}

function LeaderboardView({ state, u }: { state: QuizState; u: number }) {
  const ranked = rankParticipants(state.participants);
  const leaders = jointLeaders(ranked);
  const twoColumns = ranked.length > 4;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%', padding: `${32 * u}px ${56 * u}px`, gap: 14 * u, boxSizing: 'border-box' }}>
      <div className="tavrelin-ellipsis" style={{ fontSize: 20 * u, color: MUTED, textAlign: 'center' }}>
        {state.name}
      </div>
      <div style={{ fontSize: 52 * u, fontWeight: 800, textAlign: 'center' }}>Leaderboard</div>
      {leaders.length > 1 && (
        <div data-testid="quiz-stage-joint" style={{ fontSize: 22 * u, color: '#fde68a', textAlign: 'center' }}>
          Tie for first place · {leaders.join(' & ')}
        </div>
      )}
      <div style={{ flex: 1, minHeight: 0, display: 'grid', gridTemplateColumns: twoColumns ? '1fr 1fr' : '1fr', gap: `${10 * u}px ${24 * u}px`, alignContent: 'center', width: twoColumns ? '100%' : '70%', margin: '0 auto' }}>
        {ranked.map((p) => (
          <div
            key={p.id}
            data-testid="quiz-stage-rank"
            style={{ display: 'flex', alignItems: 'center', gap: 14 * u, padding: `${10 * u}px ${18 * u}px`, borderRadius: 12 * u, background: p.leader ? 'rgba(251, 191, 36, 0.14)' : 'rgba(255, 255, 255, 0.07)' }}
          >
            <span style={{ fontSize: 26 * u, fontWeight: 800, width: 36 * u }}>{p.rank}</span>
            <span className="tavrelin-ellipsis" style={{ flex: 1, fontSize: 26 * u, fontWeight: 700 }}>
              {p.name}
            </span>
            {p.leader && p.score > 0 && <Trophy size={26 * u} />}
            {p.tied && <Badge u={u}>Tie</Badge>}
            <span style={{ fontSize: 28 * u, fontWeight: 800, fontFamily: FONT_STACKS.mono }}>{number(p.score)}</span>
          </div>
        ))}
      </div>
      <div style={{ fontSize: 15 * u, color: MUTED, textAlign: 'center' }}>Scores confirmed by the media controller</div>
    </div>
  );
}

function ParticipantView({ state, u }: { state: QuizState; u: number }) {
  const participant = state.participants.find((p) => p.id === state.featuredParticipantId);
  const results = state.results.filter((r) => r.participantId === participant?.id);
  const correct = results.filter((r) => r.correct).length;
  const tiles: Array<[string, string]> = [
    ['Points', number(participant?.score ?? 0)],
    ['Correct', number(correct)],
    ['Missed', number(results.length - correct)],
  ];
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%', padding: `${36 * u}px ${64 * u}px`, gap: 18 * u, boxSizing: 'border-box' }}>
      <div style={{ fontSize: 20 * u, color: MUTED, textAlign: 'center', textTransform: 'uppercase', letterSpacing: '0.12em' }}>Participant performance</div>
      <div className="tavrelin-ellipsis" style={{ fontSize: 56 * u, fontWeight: 800, textAlign: 'center' }}>
        {participant?.name ?? 'Participant'}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 16 * u }}>
        {tiles.map(([label, value]) => (
          <div key={label} style={{ textAlign: 'center', padding: `${14 * u}px`, borderRadius: 14 * u, background: 'rgba(255, 255, 255, 0.08)' }}>
            <div style={{ fontSize: 44 * u, fontWeight: 800, fontFamily: FONT_STACKS.mono }}>{value}</div>
            <div style={{ fontSize: 16 * u, color: MUTED }}>{label}</div>
          </div>
        ))}
      </div>
      <div style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column', gap: 8 * u }}>
        {results.length === 0 ? (
          <div style={{ fontSize: 22 * u, color: MUTED, textAlign: 'center', marginTop: 20 * u }}>No questions attempted yet.</div>
        ) : (
          results.slice(-6).reverse().map((r) => (
            <div key={r.id} style={{ display: 'flex', gap: 16 * u, fontSize: 20 * u, padding: `${6 * u}px ${14 * u}px`, borderRadius: 10 * u, background: 'rgba(255, 255, 255, 0.05)' }}>
              <span className="tavrelin-ellipsis" style={{ flex: 1 }}>
                Q{r.questionNumber} · {r.questionPrompt}
              </span>
              <span style={{ fontWeight: 800, color: r.correct ? '#4ade80' : '#f87171' }}>{r.correct ? `+${number(r.pointsAwarded)}` : 'Missed'}</span>
            </div>
          ))
        )}
      </div>
    </div>
  );
}

function IntroView({ state, u }: { state: QuizState; u: number }) {
  const media = state.introMedia!;
  const fit: CSSProperties = { position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'contain', zIndex: 0 };
  return (
    <>
      {media.type === 'video' ? (
        <video data-testid="quiz-stage-intro-video" src={media.dataUrl} style={fit} autoPlay muted={!media.soundEnabled} loop={media.loop} playsInline />
      ) : (
        <img data-testid="quiz-stage-intro-image" src={media.dataUrl} alt="" style={fit} />
      )}
      {/* Its own layer above the video, which the engine may composite separately. */}
      <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, zIndex: 1, transform: 'translateZ(0)', padding: `${60 * u}px ${48 * u}px ${28 * u}px`, background: 'linear-gradient(to top, rgba(0, 0, 0, 0.85), transparent)' }}>
        <div style={{ fontSize: 18 * u, color: MUTED, textTransform: 'uppercase', letterSpacing: '0.14em' }}>Ready to begin</div>
        <div className="tavrelin-ellipsis" style={{ fontSize: 44 * u, fontWeight: 800 }}>
          {state.name}
        </div>
      </div>
    </>
  );
}

export function QuizCanvas({ state, now, variant = 'preview' }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const box = useBoxSize(ref);
  const u = unitFor(box.width, box.height);
  const view = stageView(state);
  const { backgroundImage, overlayOpacity, theme } = state.appearance;
  const sizing: CSSProperties = variant === 'fullscreen' ? { minHeight: '100vh', height: '100vh', width: '100%' } : { width: '100%', aspectRatio: '16 / 9' };
  return (
    <div
      ref={ref}
      data-testid="quiz-canvas"
      data-view={view}
      data-theme={theme}
      style={{
        ...sizing,
        position: 'relative',
        overflow: 'hidden',
        color: '#ffffff',
        fontFamily: FONT_STACKS.sans,
        userSelect: 'none',
        background: backgroundImage ? `#000000 url("${backgroundImage}") center / cover no-repeat` : THEME_BACKGROUNDS[theme],
      }}
    >
      {backgroundImage && <div style={{ position: 'absolute', inset: 0, background: `rgba(0, 0, 0, ${overlayOpacity})` }} />}
      {box.width > 0 && (
        <div style={{ position: 'absolute', inset: 0 }}>
          {view === 'intro' && <IntroView state={state} u={u} />}
          {view === 'leaderboard' && <LeaderboardView state={state} u={u} />}
          {view === 'participant' && <ParticipantView state={state} u={u} />}
          {view === 'question' && <QuestionView state={state} now={now} u={u} variant={variant} boxWidth={box.width} />}
        </div>
      )}
    </div>
  );
}
