// The Programme Builder: the header form (stored by Save, Mark as Ready and
// Launch), the running order (stored at once), and the footer actions.

import { Link, useBlocker, useNavigate, useParams } from '@tanstack/react-router';
import { useEffect, useMemo, useRef, useState } from 'react';
import { formatDurationClock, formatDurationSummary } from '../../../formats/duration';
import { formatClockTime, parseClockTime, parseDate } from '../../../formats/programmeTime';
import { plannedFinish, plannedStarts, START_IN_PAST, startTimeRefused } from '../../../formats/scheduleTime';
import { useSettings } from '../../../stores/settings';
import { totalDuration } from '../../../stores/programmes/itemList';
import { canEditSchedules, isProgrammeEditable, isProgrammeVisible } from '../../../stores/programmes/programmeAccess';
import { DEFAULT_PROGRAMME_NAME, type Programme } from '../../../stores/programmes/programmeModel';
import * as store from '../../../stores/programmes/programmes';
import { buttonClasses, Button, Card, Dialog, EmptyState, Field, Notice, Page, TextInput } from '../../../ui';
import { AddItemRow } from '../items/AddItemRow';
import { ItemList, type ItemActions } from '../items/ItemList';
import { takePendingMessage } from '../pendingMessage';
import { useProgrammeAccess } from '../useProgrammeAccess';
import { launchProgramme, passToSchedule, useLaunchState } from './programmeLaunch';
import { SaveAsTemplateDialog } from './SaveAsTemplateDialog';
import { DateField, TimeField } from './ScheduleFields';
import { useMacroChoice } from './useMacroChoice';

interface HeaderForm {
  name: string;
  date: string;
  startTime: string;
  autoStart: boolean;
  autoStop: boolean;
}

const formOf = (p: Programme): HeaderForm => ({ name: p.name, date: p.date, startTime: p.startTime, autoStart: p.autoStart, autoStop: p.autoStop });
const sameForm = (a: HeaderForm, b: HeaderForm) => a.name === b.name && a.date === b.date && a.startTime === b.startTime && a.autoStart === b.autoStart && a.autoStop === b.autoStop;

/** A problem with how the date or time is written, or null. */
function formProblem(form: HeaderForm): string | null {
  if (form.date !== '' && !parseDate(form.date)) return 'Enter the date as YYYY-MM-DD, for example 2026-06-01.';
  if (form.startTime !== '' && !parseClockTime(form.startTime)) return 'Enter the start time as HH:MM, for example 09:30.';
  return null;
}

export default function BuilderPage() {
  const { programmeId = '' } = useParams({ strict: false }) as { programmeId?: string };
  const programme = store.useProgramme(programmeId);
  const access = useProgrammeAccess();

  if (!programme || !isProgrammeVisible(programme, access)) {
    return (
      <Page width="narrow">
        <EmptyState title="Programme not found" icon="programmes" action={<Link to="/programmes" className={buttonClasses('secondary')}>Back to Programmes</Link>}>
          It may have been deleted on this device.
        </EmptyState>
      </Page>
    );
  }
  if (!isProgrammeEditable(programme, access)) return <ReadOnlyProgramme programme={programme} canLaunch={access.role === 'operator' && !canEditSchedules(access)} />;
  return <Builder key={programme.id} programme={programme} />;
}

function useMinuteTick(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const id = window.setInterval(() => setNow(Date.now()), 15_000);
    return () => window.clearInterval(id);
  }, []);
  return now;
}

function Builder({ programme }: { programme: Programme }) {
  const navigate = useNavigate();
  const timeFormat = useSettings().settings.timeFormat;
  const now = useMinuteTick();
  const [form, setForm] = useState<HeaderForm>(() => formOf(programme));
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState('');
  const [message, setMessage] = useState<string | null>(() => takePendingMessage(programme.id));
  const [savingTemplate, setSavingTemplate] = useState(false);
  const [notice, setNotice] = useState('');
  const [confirmDelete, setConfirmDelete] = useState(false);
  const launchState = useLaunchState(programme);
  const macroChoice = useMacroChoice();

  const dirty = !sameForm(form, formOf(programme));
  const completed = programme.status === 'completed';
  const checkFails = (at?: number) => startTimeRefused(form, programme, { completed, live: launchState.isLive }, at);
  const warning = checkFails(now);
  // The form as it stands at this moment: Save and Launch store it and
  // navigate in one handler, before the next render sees the stored form.
  const current = useRef(form);
  current.current = form;
  const unsaved = () => {
    const stored = store.getProgramme(programme.id);
    return stored !== null && !sameForm(current.current, formOf(stored));
  };
  const blocker = useBlocker({ shouldBlockFn: unsaved, enableBeforeUnload: unsaved, withResolver: true });

  const set = (patch: Partial<HeaderForm>) => {
    setForm((f) => ({ ...f, ...patch }));
    setSaved(false);
    setError('');
  };

  /** The start-time check, then the form is stored; answers the stored programme or null. */
  const saveForm = (): Programme | null => {
    const problem = formProblem(form);
    if (problem) {
      setError(problem);
      return null;
    }
    if (checkFails()) {
      setError(START_IN_PAST);
      return null;
    }
    const name = form.name.trim() === '' ? DEFAULT_PROGRAMME_NAME : form.name.trim();
    const next = store.update(programme.id, { name, date: form.date, startTime: form.startTime, autoStart: form.autoStart, autoStop: form.autoStop });
    if (!next) return null;
    setForm(formOf(next));
    current.current = formOf(next);
    setError('');
    passToSchedule(next);
    return next;
  };

  const onSave = () => {
    if (saveForm()) setSaved(true);
  };

  const onToggleReady = () => {
    if (programme.status === 'ready') {
      store.setStatus(programme.id, 'draft');
      return;
    }
    const next = saveForm();
    if (next) {
      store.setStatus(programme.id, 'ready');
      setSaved(true);
    }
  };

  const onLaunch = () => {
    const next = saveForm();
    if (!next) return;
    if (launchState.isLive) passToSchedule(next);
    else if (!launchProgramme(next)) return;
    void navigate({ to: '/programmes/$programmeId/live', params: { programmeId: programme.id } });
  };

  const onDelete = () => {
    setConfirmDelete(false);
    store.remove(programme.id);
    void navigate({ to: '/programmes' });
  };

  const actions = useMemo<ItemActions>(
    () => ({
      update: (itemId, patch) => store.updateItem(programme.id, itemId, patch),
      move: (from, to) => store.moveItem(programme.id, from, to),
      duplicate: (itemId) => store.duplicateItem(programme.id, itemId),
      remove: (itemId) => store.removeItem(programme.id, itemId),
    }),
    [programme.id],
  );

  const total = totalDuration(programme.items);
  const starts = useMemo(
    () => (form.startTime !== '' && parseClockTime(form.startTime) ? plannedStarts(form.startTime, programme.items).map((t) => formatClockTime(t, timeFormat)) : null),
    [form.startTime, programme.items, timeFormat],
  );
  const finish = plannedFinish(form.date, form.startTime, total);
  const automationOff = form.date === '' || form.startTime === '' || completed;
  const readyBlocked = warning && programme.status !== 'ready';

  return (
    <Page width="wide">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <Link to="/programmes" className="text-sm font-medium text-accent-text hover:underline">
          ← Programmes
        </Link>
        <span className="text-sm font-medium text-fg-muted" aria-live="polite" data-testid="save-state">
          {dirty ? 'Unsaved changes' : saved ? 'Saved' : ''}
        </span>
      </div>

      <Card className="p-5">
        <div className="grid gap-4 md:grid-cols-[1fr_auto_auto]">
          <Field label="Programme name">
            <TextInput placeholder="Annual Conference" value={form.name} onChange={(e) => set({ name: e.target.value })} data-testid="programme-name-field" />
          </Field>
          <DateField value={form.date} allowPast={completed} onChange={(date) => set({ date })} />
          <TimeField value={form.startTime} date={form.date} onChange={(startTime) => set({ startTime })} />
        </div>

        <fieldset className="mt-5">
          <legend className="text-sm font-semibold text-fg">Schedule automation</legend>
          <div className="mt-2 grid gap-3 md:grid-cols-2">
            <Checkbox label="Auto Start" hint="Starts at the scheduled time while Tavrelin is open. It will not replace another live timer." checked={form.autoStart} disabled={automationOff} onChange={(autoStart) => set({ autoStart })} />
            <Checkbox label="Auto Stop" hint="Ends the programme at its planned finish, even if the current item is still running." checked={form.autoStop} disabled={automationOff} onChange={(autoStop) => set({ autoStop })} />
          </div>
          <p className="mt-2 text-xs text-fg-subtle">Keep Tavrelin open and mark the programme Ready to arm Auto Start. All schedule times use this computer’s time zone.</p>
        </fieldset>

        {(warning || error) && (
          <div className="mt-4" role="alert">
            <Notice tone="danger">{error || START_IN_PAST}</Notice>
          </div>
        )}

        <dl className="mt-5 flex flex-wrap items-end gap-x-8 gap-y-3 border-t border-line pt-4">
          <Figure label="Items" value={String(programme.items.length)} testId="summary-items" />
          <Figure label="Programme total" value={formatDurationSummary(total)} testId="summary-total" />
          <Figure label="Start" value={formatClockTime(form.startTime, timeFormat)} />
          <Figure label="Planned finish" value={finish.time === '' ? '—' : formatClockTime(finish.time, timeFormat)} hint={finish.hint} testId="summary-finish" />
          <div className="ml-auto">
            <Button variant="primary" onClick={onSave} data-testid="save-programme">
              Save Programme
            </Button>
          </div>
        </dl>
      </Card>

      {message && (
        <Dialog open title="Import review" onDismiss={() => setMessage(null)} footer={<Button variant="primary" onClick={() => setMessage(null)}>OK</Button>}>
          <p className="whitespace-pre-line text-sm text-fg" data-testid="import-review">
            {message}
          </p>
        </Dialog>
      )}

      <Notice tone="info" className="mt-5">
        <strong>Zazuz Idev planning.</strong> Protected items are never changed. Flexible items may be shortened by up to 25%. Optional items may be shortened or skipped—but only after the operator reviews and approves a live recovery plan.
      </Notice>

      <section className="mt-5 space-y-3" aria-label="Running order">
        <ItemList items={programme.items} actions={actions} plannedStarts={starts} showPolicy macroChoice={macroChoice} />
        <AddItemRow showPolicy showNotes onAdd={(item) => store.addItem(programme.id, item)} />
      </section>

      {savingTemplate && <SaveAsTemplateDialog programme={programme} formName={form.name} onClose={() => setSavingTemplate(false)} onSaved={(name) => setNotice(`Saved "${name}" to Templates.`)} />}
      {notice && (
        <Notice tone="success" className="mt-4">
          <span role="status">{notice}</span>
        </Notice>
      )}

      <footer className="mt-6 flex flex-wrap items-center gap-2 border-t border-line pt-4">
        <span title={readyBlocked ? 'Start time must be in the future.' : undefined}>
          <Button onClick={onToggleReady} disabled={readyBlocked} data-testid="toggle-ready">
            {programme.status === 'ready' ? 'Mark as Draft' : 'Mark as Ready'}
          </Button>
        </span>
        <Button onClick={() => setSavingTemplate(true)}>Save As Template</Button>
        <Button onClick={() => store.setStatus(programme.id, 'completed')} disabled={completed}>
          Mark Completed
        </Button>
        <Link to="/programmes/$programmeId/start" params={{ programmeId: programme.id }} className={buttonClasses('secondary', 'md', 'ml-auto')}>
          Pre-live check
        </Link>
        <span title={launchState.blockedReason ?? undefined}>
          <Button variant="primary" icon="timer" onClick={onLaunch} disabled={launchState.blockedReason !== null} data-testid="launch-programme">
            Launch Programme
          </Button>
        </span>
        <Button variant="danger-ghost" icon="trash" onClick={() => setConfirmDelete(true)}>
          Delete programme
        </Button>
      </footer>

      <Dialog
        open={confirmDelete}
        alert
        title="Delete programme"
        description={`Delete "${programme.name}"? This cannot be undone.`}
        onDismiss={() => setConfirmDelete(false)}
        footer={
          <>
            <Button onClick={() => setConfirmDelete(false)}>Cancel</Button>
            <Button variant="danger" onClick={onDelete}>
              Delete
            </Button>
          </>
        }
      />

      <Dialog
        open={blocker.status === 'blocked'}
        alert
        title="Leave without saving?"
        description="The programme name, date, start time or automation have unsaved changes."
        onDismiss={() => blocker.reset?.()}
        footer={
          <>
            <Button onClick={() => blocker.reset?.()}>Stay</Button>
            <Button variant="danger" onClick={() => blocker.proceed?.()}>
              Leave
            </Button>
          </>
        }
      />
    </Page>
  );
}

function Figure({ label, value, hint, testId }: { label: string; value: string; hint?: string; testId?: string }) {
  return (
    <div>
      <dt className="text-xs font-medium uppercase tracking-wide text-fg-subtle">{label}</dt>
      <dd className="text-lg font-semibold tabular-nums text-fg" data-testid={testId}>
        {value}
        {hint && <span className="ml-2 text-xs font-medium text-warning-text">{hint}</span>}
      </dd>
    </div>
  );
}

function Checkbox({ label, hint, checked, disabled, onChange }: { label: string; hint: string; checked: boolean; disabled: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className={`flex items-start gap-2.5 rounded-md border border-line p-3 ${disabled ? 'opacity-60' : ''}`}>
      <input type="checkbox" className="mt-0.5 h-4 w-4 accent-[rgb(var(--accent))]" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <span className="block text-sm font-medium text-fg">{label}</span>
        <span className="block text-xs text-fg-muted">{hint}</span>
      </span>
    </label>
  );
}

function ReadOnlyProgramme({ programme, canLaunch }: { programme: Programme; canLaunch: boolean }) {
  const navigate = useNavigate();
  const launchState = useLaunchState(programme);
  return (
    <Page width="narrow">
      <Link to="/programmes" className="text-sm font-medium text-accent-text hover:underline">
        Back to Programmes
      </Link>
      <h1 className="mt-3 text-2xl font-semibold text-fg">{programme.name}</h1>
      <p className="mt-1 text-sm text-fg-muted">Shared programme · read only. An owner, administrator or planner can edit this schedule.</p>
      <ol className="mt-5 divide-y divide-line rounded-lg border border-line bg-surface">
        {programme.items.map((item, i) => (
          <li key={item.id} className="flex items-center gap-3 px-4 py-2.5 text-sm">
            <span className="w-6 text-right tabular-nums text-fg-muted">{i + 1}</span>
            <span className="flex-1 text-fg">{item.title}</span>
            <span className="font-mono tabular-nums text-fg-muted">{formatDurationClock(item.durationSeconds)}</span>
          </li>
        ))}
      </ol>
      {canLaunch && (
        <div className="mt-5 flex flex-wrap gap-2">
          <Link to="/programmes/$programmeId/start" params={{ programmeId: programme.id }} className={buttonClasses('secondary', 'md')}>
            Pre-live check
          </Link>
          <Button
            variant="primary"
            disabled={programme.items.length === 0 || launchState.blockedReason !== null || launchState.isLive}
            onClick={() => {
              if (launchProgramme(programme)) void navigate({ to: '/programmes/$programmeId/live', params: { programmeId: programme.id } });
            }}
          >
            Launch Programme
          </Button>
        </div>
      )}
    </Page>
  );
}
