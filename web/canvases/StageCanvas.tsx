// Draws one output from its gathered inputs: background and media, then the
// black, identify, message or timer scene. Every length comes from the
// canvas box (stageLayout.ts), so previews and full screens match.

import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { formatTimerClock } from '../formats/timerClock';
import { FitLine } from './FitLine';
import type { OutputSettings } from '../stores/outputsModel';
import './canvas.css';
import {
  clockBoxGeometry,
  digitsFontSize,
  flexPlace,
  FONT_STACKS,
  headerGeometry,
  identifySizes,
  mainAreaGeometry,
  messageScreenGeometry,
  standbyGeometry,
  TICKER_PERIOD_SECONDS,
  tickerGeometry,
  timerPlacement,
  withAlpha,
  type CanvasBox,
} from './stageLayout';
import { brandText, digitAppearance, showHeaderBand, stageBackground, stageScene, standbyBranding, type StageInputs } from './stageScene';
import { useBoxSize } from './useBoxSize';
import { useNow } from './useNow';

export type CanvasVariant = 'preview' | 'fullscreen';

export const ROOM_UNAVAILABLE_TEXT = 'Assigned room is unavailable';

/** A thin line that stays visible in a small preview and in proportion on 4K. */
const hairline = (box: CanvasBox) => Math.max(1, box.height * 0.0012);

export function StageCanvas({ inputs, variant = 'preview', label }: { inputs: StageInputs; variant?: CanvasVariant; label?: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const box = useBoxSize(ref);
  const background = stageBackground(inputs);
  const scene = stageScene(inputs);
  const { settings } = inputs;
  const rootStyle: CSSProperties = {
    position: 'relative',
    overflow: 'hidden',
    width: '100%',
    height: variant === 'fullscreen' ? 'auto' : '100%',
    minHeight: variant === 'fullscreen' ? '100vh' : undefined,
    backgroundColor: background.colour,
    color: settings.foreground,
    fontFamily: FONT_STACKS[settings.font],
    userSelect: 'none',
  };
  const ready = box.width > 0 && box.height > 0;
  return (
    <div ref={ref} style={rootStyle} data-stage-scene={scene} data-testid="stage-canvas" role="img" aria-label={label ? `${label}: ${sceneLabel(inputs, scene)}` : sceneLabel(inputs, scene)}>
      {background.media && <MediaLayer url={background.media.url} type={background.media.type} />}
      {ready && scene !== 'black' && <SceneLayer inputs={inputs} scene={scene} box={box} />}
    </div>
  );
}

function sceneLabel(inputs: StageInputs, scene: ReturnType<typeof stageScene>): string {
  if (scene === 'room-unavailable') return ROOM_UNAVAILABLE_TEXT;
  if (scene === 'black') return 'Output is black';
  if (scene === 'identify') return `${inputs.identifyLabel ?? ''} ${inputs.identifyNumber}`;
  if (scene === 'message') return inputs.message;
  if (scene === 'standby') return standbyBranding(inputs.settings).name ?? 'Standby';
  return formatTimerClock(inputs.remaining);
}

const fill: CSSProperties = { position: 'absolute', inset: 0 };

function MediaLayer({ url, type }: { url: string; type: 'image' | 'video' }) {
  const mediaStyle: CSSProperties = { ...fill, width: '100%', height: '100%', objectFit: 'cover', pointerEvents: 'none' };
  return (
    <>
      {type === 'video' ? (
        <video src={url} style={mediaStyle} autoPlay muted loop playsInline aria-hidden="true" data-testid="stage-media" />
      ) : (
        <img src={url} alt="" style={mediaStyle} aria-hidden="true" data-testid="stage-media" />
      )}
      <div style={{ ...fill, backgroundColor: 'rgba(0, 0, 0, 0.45)', pointerEvents: 'none' }} data-testid="stage-media-shade" />
    </>
  );
}

function Centred({ children, style }: { children: ReactNode; style?: CSSProperties }) {
  return <div style={{ ...fill, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', textAlign: 'center', ...style }}>{children}</div>;
}

function SceneLayer({ inputs, scene, box }: { inputs: StageInputs; scene: ReturnType<typeof stageScene>; box: CanvasBox }) {
  const { settings } = inputs;
  if (scene === 'room-unavailable') {
    return (
      <Centred style={{ color: 'rgba(255, 255, 255, 0.6)', fontSize: Math.max(12, box.height * 0.045), fontFamily: FONT_STACKS.sans }}>
        {ROOM_UNAVAILABLE_TEXT}
      </Centred>
    );
  }
  if (scene === 'identify') {
    const sizes = identifySizes(box, settings.timerSize);
    return (
      <Centred>
        <div data-testid="identify-label" style={{ fontSize: sizes.label, letterSpacing: '0.2em', textTransform: 'uppercase', lineHeight: 1.2 }}>
          {inputs.identifyLabel}
        </div>
        <div data-testid="identify-number" style={{ fontSize: sizes.number, fontWeight: 700, lineHeight: 1 }}>
          {inputs.identifyNumber}
        </div>
      </Centred>
    );
  }
  if (scene === 'message') return <MessageScreen message={inputs.message} box={box} />;
  if (scene === 'standby') return <StandbyScreen inputs={inputs} box={box} />;
  return <TimerLayout inputs={inputs} box={box} />;
}

/**
 * Between events: no digits, only the output's logo and brand name (when it
 * has them) on its background, and a ticker message when one is set.
 */
function StandbyScreen({ inputs, box }: { inputs: StageInputs; box: CanvasBox }) {
  const { settings } = inputs;
  const { logo, name } = standbyBranding(settings);
  const g = standbyGeometry(box);
  const tickerTop = settings.tickerPosition === 'top';
  return (
    <div style={{ ...fill, display: 'flex', flexDirection: tickerTop ? 'column-reverse' : 'column' }} data-testid="stage-standby">
      <div style={{ flex: '1 1 auto', minHeight: 0, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', gap: g.gap }}>
        {logo && <img src={logo} alt="" data-testid="stage-logo" style={{ maxWidth: g.logoMaxWidth, maxHeight: g.logoMaxHeight, objectFit: 'contain' }} />}
        {name && (
          <div
            data-testid="stage-brand"
            className="tavrelin-ellipsis"
            style={{ maxWidth: g.nameMaxWidth, fontWeight: 700, textTransform: 'uppercase', letterSpacing: '0.24em', opacity: 0.8, fontSize: g.nameFont, lineHeight: 1.25 }}
          >
            {name}
          </div>
        )}
      </div>
      {inputs.message.trim() !== '' && <Ticker text={inputs.message} settings={settings} box={box} atTop={tickerTop} />}
    </div>
  );
}

/**
 * The full-screen message at its full size, made smaller only when a long
 * message would not fit inside the padding, so no line is ever cut off.
 */
function MessageScreen({ message, box }: { message: string; box: CanvasBox }) {
  const g = messageScreenGeometry(box);
  const ref = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState(1);
  useLayoutEffect(() => {
    setFit(1);
  }, [message, box.width, box.height]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const available = box.height - 2 * g.paddingY;
    const used = el.scrollHeight;
    if (used > available && fit > 0.2) setFit((f) => Math.max(0.2, f * Math.sqrt(available / used) * 0.98));
  });
  return (
    <Centred style={{ padding: `${g.paddingY}px ${g.paddingX}px` }}>
      <div
        ref={ref}
        data-testid="stage-message"
        style={{ maxWidth: g.maxWidth, fontSize: g.fontSize * fit, fontWeight: 700, lineHeight: 1.05, overflowWrap: 'anywhere', textWrap: 'balance' } as CSSProperties}
      >
        {message}
      </div>
    </Centred>
  );
}

function TimerLayout({ inputs, box }: { inputs: StageInputs; box: CanvasBox }) {
  const { settings } = inputs;
  const tickerTop = settings.tickerPosition === 'top';
  const showTicker = inputs.message.trim() !== '';
  return (
    <div style={{ ...fill, display: 'flex', flexDirection: tickerTop ? 'column-reverse' : 'column' }}>
      {showHeaderBand(settings) && <HeaderBand inputs={inputs} box={box} atTop={!tickerTop} />}
      <MainArea inputs={inputs} box={box} />
      {showTicker && <Ticker text={inputs.message} settings={settings} box={box} atTop={tickerTop} />}
    </div>
  );
}

function HeaderBand({ inputs, box, atTop }: { inputs: StageInputs; box: CanvasBox; atTop: boolean }) {
  const { settings, programme } = inputs;
  const g = headerGeometry(box);
  const line = `${hairline(box)}px solid ${withAlpha(settings.foreground, 0.14)}`;
  const showProgramme = settings.showProgrammeInfo && programme.programmeName;
  const showNext = settings.showProgrammeInfo && programme.nextItemTitle;
  return (
    <div
      data-testid="stage-header"
      style={{
        flex: 'none',
        minHeight: g.minHeight,
        padding: `${g.paddingY}px ${g.paddingX}px`,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        gap: g.gap,
        boxSizing: 'border-box',
        borderBottom: atTop ? line : undefined,
        borderTop: atTop ? undefined : line,
        backgroundColor: withAlpha(settings.foreground, 0.06),
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: g.gap / 2, minWidth: 0 }}>
        {settings.brandLogoDataUrl && (
          <img src={settings.brandLogoDataUrl} alt="" data-testid="stage-logo" style={{ maxHeight: g.logoMaxHeight, maxWidth: g.logoMaxWidth, objectFit: 'contain', flex: 'none' }} />
        )}
        <div style={{ display: 'flex', flexDirection: 'column', minWidth: 0 }}>
          {settings.showBrandLabel && (
            <div data-testid="stage-brand" className="tavrelin-ellipsis" style={{ fontWeight: 700, textTransform: 'uppercase', letterSpacing: '0.24em', opacity: 0.8, fontSize: g.brandFont, lineHeight: 1.25 }}>
              {brandText(settings)}
            </div>
          )}
          {showProgramme && (
            <div className="tavrelin-ellipsis" style={{ textTransform: 'uppercase', letterSpacing: '0.16em', opacity: 0.45, fontSize: g.programmeFont, lineHeight: 1.3 }}>
              {programme.programmeName}
            </div>
          )}
        </div>
      </div>
      {showNext && (
        <div data-testid="stage-next" style={{ textAlign: 'right', maxWidth: g.nextMaxWidth, minWidth: 0 }}>
          <div style={{ textTransform: 'uppercase', letterSpacing: '0.2em', opacity: 0.4, fontSize: g.nextLabelFont, lineHeight: 1.3 }}>Next</div>
          <div className="tavrelin-ellipsis" style={{ fontWeight: 600, opacity: 0.8, fontSize: g.nextTitleFont, lineHeight: 1.25 }}>
            {programme.nextItemTitle}
          </div>
        </div>
      )}
    </div>
  );
}

function MainArea({ inputs, box }: { inputs: StageInputs; box: CanvasBox }) {
  const { settings, programme } = inputs;
  const g = mainAreaGeometry(box);
  const place = timerPlacement(settings.timerPosition);
  const digits = digitAppearance(inputs.colour, settings, inputs.pulse);
  const clockAbove = settings.showCurrentTime && settings.tickerPosition === 'bottom';
  const clockBelow = settings.showCurrentTime && settings.tickerPosition === 'top';
  const blurBackdrop = stageBackground(inputs).media !== null;
  const title = settings.showProgrammeInfo ? programme.currentItemTitle : null;
  return (
    <div
      data-testid="stage-main"
      style={{
        flex: '1 1 auto',
        minHeight: 0,
        boxSizing: 'border-box',
        padding: `${g.paddingY}px ${g.paddingX}px`,
        display: 'flex',
        flexDirection: 'column',
        justifyContent: flexPlace(place.vertical),
        alignItems: flexPlace(place.horizontal),
        textAlign: place.align,
      }}
    >
      <div style={{ display: 'flex', flexDirection: 'column', alignItems: flexPlace(place.horizontal), maxWidth: '100%' }}>
        {title && (
          <div
            data-testid="stage-current-item"
            className="tavrelin-ellipsis"
            style={{ fontWeight: 600, textTransform: 'uppercase', letterSpacing: '0.16em', opacity: 0.75, fontSize: g.titleFont, lineHeight: 1.2, maxWidth: g.titleMaxWidth, marginBottom: g.titleGap }}
          >
            {title}
          </div>
        )}
        {clockAbove && <DateTimeBox settings={settings} box={box} side="above" blurBackdrop={blurBackdrop} />}
        <FitLine
          data-testid="stage-digits"
          className={digits.pulse ? 'tavrelin-digits-pulse' : undefined}
          text={formatTimerClock(inputs.remaining)}
          width={box.width - 2 * g.paddingX}
          style={{
            fontSize: digitsFontSize(box, settings.timerSize, settings.timerScale),
            lineHeight: 1,
            fontVariantNumeric: 'tabular-nums',
            color: digits.color,
            fontFamily: FONT_STACKS[settings.font],
            fontWeight: settings.fontWeight,
            textAlign: place.align,
          }}
          textStyle={{ letterSpacing: '-0.025em' }}
        />
        {clockBelow && <DateTimeBox settings={settings} box={box} side="below" blurBackdrop={blurBackdrop} />}
      </div>
    </div>
  );
}

const DATE_FORMAT: Intl.DateTimeFormatOptions = { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' };
const TIME_FORMAT: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', second: '2-digit' };

function DateTimeBox({ settings, box, side, blurBackdrop }: { settings: OutputSettings; box: CanvasBox; side: 'above' | 'below'; blurBackdrop: boolean }) {
  const now = new Date(useNow(1000, true, true));
  const g = clockBoxGeometry(box, settings.currentTimeSize);
  return (
    <div
      data-testid="stage-clock"
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: g.gap,
        padding: `${g.paddingY}px ${g.paddingX}px`,
        borderRadius: g.radius,
        border: `${hairline(box)}px solid ${withAlpha(settings.currentTimeColour, 0.58)}`,
        backgroundColor: withAlpha(settings.background, 0.76),
        boxShadow: `0 ${box.height * 0.006}px ${box.height * 0.024}px rgba(0, 0, 0, 0.35)`,
        // Blurring a flat colour changes nothing but costs a full-screen pass per
        // frame on software-rendered 4K outputs, so only media is blurred.
        ...(blurBackdrop ? { backdropFilter: `blur(${box.height * 0.008}px)`, WebkitBackdropFilter: `blur(${box.height * 0.008}px)` } : {}),
        color: settings.currentTimeColour,
        fontWeight: 600,
        textTransform: 'uppercase',
        whiteSpace: 'nowrap',
        lineHeight: 1.1,
        marginBottom: side === 'above' ? g.margin : undefined,
        marginTop: side === 'below' ? g.margin : undefined,
      }}
    >
      <span style={{ opacity: 0.8, letterSpacing: '0.14em', fontSize: g.dateFont }}>{now.toLocaleDateString(undefined, DATE_FORMAT)}</span>
      <span style={{ fontWeight: 700, fontVariantNumeric: 'tabular-nums', letterSpacing: '0.04em', fontSize: g.timeFont }}>{now.toLocaleTimeString(undefined, TIME_FORMAT)}</span>
    </div>
  );
}

function Ticker({ text, settings, box, atTop }: { text: string; settings: OutputSettings; box: CanvasBox; atTop: boolean }) {
  const g = tickerGeometry(box, settings.messageSize);
  const line = `${hairline(box)}px solid ${withAlpha(settings.foreground, 0.14)}`;
  return (
    <div
      data-testid="stage-ticker"
      style={{
        flex: 'none',
        width: '100%',
        overflow: 'hidden',
        whiteSpace: 'nowrap',
        padding: `${g.paddingY}px 0`,
        backgroundColor: withAlpha(settings.foreground, 0.12),
        borderTop: atTop ? undefined : line,
        borderBottom: atTop ? line : undefined,
      }}
    >
      <span
        className="tavrelin-ticker-text"
        style={{
          animationDuration: `${TICKER_PERIOD_SECONDS[settings.tickerSpeed]}s`,
          fontWeight: 600,
          textTransform: 'uppercase',
          letterSpacing: '0.2em',
          fontSize: g.fontSize,
          lineHeight: 1.2,
        }}
      >
        {text}
      </span>
    </div>
  );
}
