// The guided tour, mounted once by the shell. Opens by itself until it was
// finished or skipped, and again from step 1 whenever the restart event is
// raised. The anchor of each step is outlined and the rest of the window
// darkened; Escape skips, the arrow keys move between steps.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { useStore } from '../../stores/createStore';
import { WINDOW_EVENTS } from '../../stores/storage';
import { Button, focusPageStart, IconButton, wrapTabFocus } from '../../ui';
import { claimModalTurn, MODAL_RANK, modalTurnStore } from '../modalTurn';
import { cardPosition, outlineAround, type Box } from './tourGeometry';
import { markTourComplete, tourCompleted } from './tourState';
import { TOUR_FIRST_STEP_NOTE, TOUR_STEPS } from './tourSteps';

const CARD_WIDTH = 340;
const TURN_ID = 'guided-tour';
const DIM = 'rgb(0 0 0 / 0.55)';

function anchorBox(anchor: string | null): Box | null {
  if (!anchor) return null;
  const element = document.querySelector(`[data-tour="${CSS.escape(anchor)}"]`);
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

export function GuidedTour() {
  const [step, setStep] = useState<number | null>(() => (tourCompleted() ? null : 0));

  useEffect(() => {
    const restart = () => setStep(0);
    window.addEventListener(WINDOW_EVENTS.restartTour, restart);
    return () => window.removeEventListener(WINDOW_EVENTS.restartTour, restart);
  }, []);

  const turn = useStore(modalTurnStore);
  const open = step !== null;
  useEffect(() => (open ? claimModalTurn(TURN_ID, MODAL_RANK.tour) : undefined), [open]);

  const close = useCallback(() => {
    markTourComplete();
    setStep(null);
    // The tour's buttons go away with it: hand focus to the page, not the body.
    focusPageStart();
  }, []);

  if (step === null || turn !== TURN_ID) return null;
  return <TourOverlay step={step} onStep={setStep} onClose={close} />;
}

function TourOverlay({ step, onStep, onClose }: { step: number; onStep: (step: number) => void; onClose: () => void }) {
  const current = TOUR_STEPS[step];
  const last = step === TOUR_STEPS.length - 1;
  const [outline, setOutline] = useState<Box | null>(null);
  const [viewportHeight, setViewportHeight] = useState(() => window.innerHeight);
  const primary = useRef<HTMLButtonElement>(null);

  useLayoutEffect(() => {
    const measure = () => {
      const box = anchorBox(current.anchor);
      setOutline(box ? outlineAround(box) : null);
      setViewportHeight(window.innerHeight);
    };
    measure();
    window.addEventListener('resize', measure);
    // The sidebar can change width (collapse) while the tour is open.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(document.body);
    return () => {
      window.removeEventListener('resize', measure);
      observer?.disconnect();
    };
  }, [current.anchor]);

  useEffect(() => {
    primary.current?.focus();
  }, [step]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      } else if (event.key === 'ArrowRight' && !last) {
        event.preventDefault();
        onStep(step + 1);
      } else if (event.key === 'ArrowLeft' && step > 0) {
        event.preventDefault();
        onStep(step - 1);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [step, last, onStep, onClose]);

  // Keep Tab inside the card while the tour is open.
  const trapTab = (event: ReactKeyboardEvent<HTMLDivElement>) =>
    wrapTabFocus(event, Array.from(event.currentTarget.querySelectorAll<HTMLButtonElement>('button')));

  const position = outline ? cardPosition(outline, viewportHeight) : null;
  const titleId = 'tavrelin-tour-title';

  return createPortal(
    <div className="fixed inset-0 z-[60]" data-testid="guided-tour">
      {outline ? (
        <div
          aria-hidden="true"
          className="pointer-events-none fixed rounded-lg border-2 border-accent transition-all duration-150"
          style={{ left: outline.left, top: outline.top, width: outline.width, height: outline.height, boxShadow: `0 0 0 9999px ${DIM}` }}
          data-testid="tour-outline"
        />
      ) : (
        <div aria-hidden="true" className="fixed inset-0" style={{ background: DIM }} />
      )}
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onKeyDown={trapTab}
        className="fixed rounded-xl border border-line bg-surface p-5 text-fg shadow-pop"
        style={
          position
            ? { left: position.x, top: Math.max(0, position.y), width: CARD_WIDTH }
            : { left: '50%', top: '50%', width: CARD_WIDTH, transform: 'translate(-50%, -50%)' }
        }
      >
        <div className="flex items-start justify-between gap-3">
          <p className="text-xs font-semibold uppercase tracking-wider text-accent-text">
            Tavrelin tour · {step + 1} of {TOUR_STEPS.length}
          </p>
          <IconButton size="sm" icon="close" label="Skip guided tour" onClick={onClose} className="-mr-2 -mt-2" />
        </div>
        <h2 id={titleId} className="mt-1 text-lg font-semibold tracking-tight">
          {current.title}
        </h2>
        <p className="mt-1.5 text-sm text-fg-muted">{current.text}</p>
        {step === 0 && <p className="mt-3 text-[13px] text-fg-subtle">{TOUR_FIRST_STEP_NOTE}</p>}
        <div className="mt-5 flex items-center justify-between gap-2">
          <Button variant="ghost" size="sm" onClick={onClose}>
            Skip tour
          </Button>
          <div className="flex gap-2">
            {step > 0 && (
              <Button size="sm" onClick={() => onStep(step - 1)}>
                Back
              </Button>
            )}
            <Button ref={primary} size="sm" variant="primary" onClick={() => (last ? onClose() : onStep(step + 1))}>
              {last ? 'Finish' : 'Next'}
            </Button>
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
