// The New Programme dialog: start blank, turn a running-order document into
// a draft, or start from a template.

import { useNavigate } from '@tanstack/react-router';
import { useRef, useState } from 'react';
import { formatDurationSummary } from '../../formats/duration';
import { importReviewMessage } from '../../import/programme/importRules';
import type { ImportProgress } from '../../import/programme/programmeImport';
import { itemCountLabel, totalDuration } from '../../stores/programmes/itemList';
import { workspaceForNewProgrammes } from '../../stores/programmes/programmeAccess';
import { create } from '../../stores/programmes/programmes';
import { useTemplates } from '../../stores/templates/templates';
import { Button, Dialog, Icon } from '../../ui';
import { showPendingMessage } from './pendingMessage';
import { useProgrammeAccess } from './useProgrammeAccess';

export default function NewProgrammeDialog({ onClose }: { onClose: () => void }) {
  const navigate = useNavigate();
  const templates = useTemplates();
  const fileInput = useRef<HTMLInputElement>(null);
  const [reading, setReading] = useState(false);
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const [error, setError] = useState('');
  // Follows the account: signing in or out while the dialog is open changes where the draft goes.
  const workspace = workspaceForNewProgrammes(useProgrammeAccess());

  const open = (programmeId: string) => {
    onClose();
    void navigate({ to: '/programmes/$programmeId', params: { programmeId } });
  };

  const startBlank = () => open(create(workspace ? { syncOrganisationId: workspace } : {}).id);

  const useTemplate = (templateId: string) => {
    const template = templates.find((t) => t.id === templateId);
    if (!template) return;
    const programme = create({
      name: template.name,
      ...(workspace ? { syncOrganisationId: workspace } : {}),
      items: template.items.map((item) => ({ title: item.title, durationSeconds: item.durationSeconds, notes: item.notes })),
    });
    open(programme.id);
  };

  const upload = async (file: File | undefined) => {
    if (!file) return;
    setError('');
    setReading(true);
    setProgress(null);
    try {
      const { importProgrammeFile } = await import('../../import/programme/programmeImport');
      const result = await importProgrammeFile(file, setProgress);
      const programme = create({
        name: result.name,
        date: '',
        startTime: '',
        ...(workspace ? { syncOrganisationId: workspace } : {}),
        items: result.items,
      });
      if (result.warnings.length > 0) showPendingMessage(programme.id, importReviewMessage(result.warnings));
      open(programme.id);
    } catch (caught) {
      setError(caught instanceof Error && caught.name === 'ImportError' ? caught.message : 'This document could not be imported.');
    } finally {
      setReading(false);
      setProgress(null);
      // Forget the file so the same one can be chosen again.
      if (fileInput.current) fileInput.current.value = '';
    }
  };

  return (
    <Dialog
      open
      title="New Programme"
      description="Start blank, upload a document, or use a template."
      onDismiss={reading ? undefined : onClose}
      size="lg"
      footer={
        <Button variant="ghost" onClick={onClose} disabled={reading}>
          Close
        </Button>
      }
    >
      <p className="mb-4 text-sm text-fg-muted">{workspace ? 'This draft will sync to your active workspace.' : 'This draft stays on this device.'}</p>
      <div className="grid gap-3 sm:grid-cols-2">
        <button type="button" className={choiceClasses} onClick={startBlank} disabled={reading}>
          <Icon name="plus" size={20} />
          <span className="font-semibold text-fg">Start Blank</span>
          <span className="text-xs text-fg-muted">An empty running order for today.</span>
        </button>
        <div>
          <button type="button" className={choiceClasses} onClick={() => fileInput.current?.click()} disabled={reading} aria-describedby="import-status">
            {reading ? <span className="h-5 w-5 animate-spin rounded-full border-2 border-line-strong border-t-accent" aria-hidden="true" /> : <Icon name="upload" size={20} />}
            <span className="font-semibold text-fg">{reading ? 'Reading document…' : 'Upload Document'}</span>
            <span className="text-xs text-fg-muted">Word, Excel or text-based PDF · works offline</span>
          </button>
          <input ref={fileInput} type="file" accept=".docx,.xlsx,.pdf" className="sr-only" tabIndex={-1} aria-label="Document to import" data-testid="import-file" onChange={(e) => void upload(e.target.files?.[0])} />
          <div id="import-status" aria-live="polite" className="mt-2 text-sm">
            {reading && progress && (
              <div>
                <p className="text-fg-muted">{progress.label}</p>
                {progress.fraction !== null && (
                  <div className="mt-1 h-1.5 overflow-hidden rounded bg-surface-3" role="progressbar" aria-label="Import progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress.fraction * 100)}>
                    <div className="h-full bg-accent" style={{ width: `${Math.round(progress.fraction * 100)}%` }} />
                  </div>
                )}
              </div>
            )}
            {error && (
              <p className="text-danger-text" role="alert">
                {error}
              </p>
            )}
          </div>
        </div>
      </div>
      {templates.length > 0 && (
        <section className="mt-6" aria-labelledby="new-programme-templates">
          <h3 id="new-programme-templates" className="mb-2 text-sm font-semibold text-fg">
            Use Template
          </h3>
          <ul className="grid gap-2 sm:grid-cols-2">
            {templates.map((template) => (
              <li key={template.id}>
                <button type="button" className={`${choiceClasses} min-h-0`} onClick={() => useTemplate(template.id)} disabled={reading}>
                  <span className="font-medium text-fg">{template.name}</span>
                  <span className="text-xs text-fg-muted">
                    {itemCountLabel(template.items.length)} · {formatDurationSummary(totalDuration(template.items))}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </Dialog>
  );
}

const choiceClasses =
  'flex w-full min-h-[7rem] flex-col items-start gap-1 rounded-lg border border-line-strong bg-surface p-4 text-left hover:bg-surface-2 ' +
  'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus disabled:cursor-not-allowed disabled:opacity-60';
