import { progressText, type DownloadProgress } from '../../stores/updates/updateRules';

/** The spinner and text while an update downloads and installs, with a bar once a percentage is known. */
export function UpdateProgress({ progress }: { progress: DownloadProgress }) {
  return (
    <div className="space-y-2" role="status">
      <p className="flex items-center gap-2 text-sm text-fg">
        <span aria-hidden="true" className="h-4 w-4 animate-spin rounded-full border-2 border-line-strong border-t-accent" />
        {progressText(progress)}
      </p>
      {progress.percent !== null && (
        <div
          role="progressbar"
          aria-label="Update progress"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={progress.percent}
          className="h-2 overflow-hidden rounded-full bg-surface-3"
        >
          <div className="h-full bg-accent transition-[width]" style={{ width: `${progress.percent}%` }} />
        </div>
      )}
    </div>
  );
}

/** Release notes in a scrollable box, shown as text. */
export function ReleaseNotes({ body }: { body: string }) {
  return (
    <div tabIndex={0} aria-label="Release notes" className="max-h-48 overflow-y-auto whitespace-pre-wrap rounded-md border border-line bg-surface-2 p-3 text-[13px] text-fg-muted">
      {body}
    </div>
  );
}
