// Messages between the page and a document-reading worker. The worker says
// "ready" once its reader is loaded, then answers one request with the
// reader's result or the error's text.

export type WorkerReply<R> = { type: 'ready' } | { type: 'done'; result: R } | { type: 'failed'; error: string };

interface WorkerScope {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<ArrayBuffer>) => void): void;
}

/** Runs inside a worker: answers every posted file with `read`. */
export function serveReader<R>(read: (data: ArrayBuffer) => Promise<R>): void {
  const scope = self as unknown as WorkerScope;
  scope.addEventListener('message', (event) => {
    read(event.data).then(
      (result) => scope.postMessage({ type: 'done', result } satisfies WorkerReply<R>),
      (error: unknown) => scope.postMessage({ type: 'failed', error: error instanceof Error ? error.message : String(error) } satisfies WorkerReply<R>),
    );
  });
  scope.postMessage({ type: 'ready' } satisfies WorkerReply<R>);
}

/** Thrown when the worker itself could not start, so the caller may read on the page instead. */
export class WorkerUnavailable extends Error {}

/** A failure reported by the reader inside the worker (or its crash after start). */
export class ReaderFailed extends Error {}

/**
 * Sends one file to a fresh worker and waits for its answer; the worker is
 * ended afterwards. The data is transferred, not copied.
 */
export function runInWorker<R>(create: () => Worker, data: ArrayBuffer): Promise<R> {
  return new Promise<R>((resolve, reject) => {
    let worker: Worker;
    try {
      worker = create();
    } catch (error) {
      reject(new WorkerUnavailable(String(error)));
      return;
    }
    let started = false;
    const finish = () => worker.terminate();
    worker.addEventListener('message', (event: MessageEvent<WorkerReply<R>>) => {
      const reply = event.data;
      if (reply.type === 'ready') {
        started = true;
        worker.postMessage(data, [data]);
      } else if (reply.type === 'done') {
        finish();
        resolve(reply.result);
      } else {
        finish();
        reject(new ReaderFailed(reply.error));
      }
    });
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      finish();
      reject(started ? new ReaderFailed(event.message || 'worker stopped') : new WorkerUnavailable(event.message || 'worker did not start'));
    });
  });
}
