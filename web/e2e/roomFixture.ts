// A real local room for browser tests and benchmarks: the native room
// fixture driven over stdin/stdout, and an operator reduced to a socket on
// the room's media link.

import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';
import WebSocket from 'ws';
import { createCollaborationEnvelope, type CollaborationPayload, type RoomDescriptor } from '../collaboration/protocol';

const FIXTURE =
  process.env.TAVRELIN_ROOM_FIXTURE ?? resolve(__dirname, '..', '..', 'build', 'tests', 'collaboration', 'tavrelin_room_fixture');
export const OPERATOR_DEVICE = '5f0c2a5e-8a4b-4c55-9d1e-3a1f0b7c9e21';

/** The native room, driven over its stdin/stdout. */
export class RoomFixture {
  private lines: string[] = [];
  private waiting: Array<(line: string) => void> = [];

  private constructor(private readonly child: ChildProcessWithoutNullStreams) {
    createInterface({ input: child.stdout }).on('line', (line) => {
      const waiter = this.waiting.shift();
      if (waiter) waiter(line);
      else this.lines.push(line);
    });
  }

  descriptor!: RoomDescriptor;

  static async start(): Promise<RoomFixture> {
    if (!existsSync(FIXTURE)) throw new Error(`No room fixture at ${FIXTURE}: build the native tests first.`);
    const fixture = new RoomFixture(spawn(FIXTURE, [], { stdio: 'pipe' }));
    fixture.descriptor = JSON.parse(await fixture.nextLine()) as RoomDescriptor;
    return fixture;
  }

  private nextLine(): Promise<string> {
    const ready = this.lines.shift();
    if (ready !== undefined) return Promise.resolve(ready);
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error('The room fixture did not answer.')), 10_000);
      this.waiting.push((line) => {
        clearTimeout(timer);
        ok(line);
      });
    });
  }

  async command(line: string): Promise<{ ok?: boolean; value?: unknown; error?: string }> {
    this.child.stdin.write(`${line}\n`);
    return JSON.parse(await this.nextLine());
  }

  get port(): number {
    return this.descriptor.port;
  }

  /** A role link on loopback (the descriptor names the LAN address). */
  joinUrl(link: 'pastorUrl' | 'protocolUrl' | 'observerUrl'): string {
    const token = this.descriptor[link].split('/join/')[1];
    return `http://127.0.0.1:${this.port}/join/${token}`;
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null) return;
    const exited = new Promise<void>((ok) => this.child.once('exit', () => ok()));
    this.child.stdin.end('stop\n');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5_000);
    await exited;
    clearTimeout(timer);
  }
}

export type Frame = Record<string, any>;

/** The operator's console, reduced to a socket on the media link. */
export class Operator {
  private frames: Frame[] = [];
  private waiters: Array<() => void> = [];

  private constructor(
    private readonly socket: WebSocket,
    private readonly sessionId: string,
  ) {
    socket.on('message', (data) => {
      try {
        this.frames.push(JSON.parse(data.toString()));
      } catch {
        return;
      }
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  static async connect(room: RoomFixture): Promise<Operator> {
    const { descriptor } = room;
    const token = descriptor.mediaSocketUrl.split('/ws/')[1];
    return Operator.connectTo(`ws://127.0.0.1:${room.port}/ws/${token}`, descriptor.sessionId);
  }

  /** The operator's socket at `url` (an internet room's `mediaSocketUrl`). */
  static async connectTo(url: string, sessionId: string): Promise<Operator> {
    const socket = new WebSocket(url);
    await new Promise<void>((ok, fail) => {
      socket.once('open', () => ok());
      socket.once('error', fail);
    });
    return new Operator(socket, sessionId);
  }

  send(payload: CollaborationPayload): void {
    this.socket.send(JSON.stringify(createCollaborationEnvelope(this.sessionId, OPERATOR_DEVICE, payload)));
  }

  /** The first frame (seen before or arriving later) that matches; it is taken off the list. */
  async next(match: (frame: Frame) => boolean, what: string): Promise<Frame> {
    const deadline = Date.now() + 10_000;
    for (;;) {
      const index = this.frames.findIndex(match);
      if (index >= 0) return this.frames.splice(index, 1)[0];
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`The operator never received ${what}.`);
      await new Promise<void>((ok) => {
        const timer = setTimeout(ok, left);
        this.waiters.push(() => {
          clearTimeout(timer);
          ok();
        });
      });
    }
  }

  close(): void {
    this.socket.close();
  }
}

export function ofType(type: string, from?: string) {
  return (frame: Frame) => frame.payload?.type === type && (from === undefined || frame.senderDeviceId === from);
}

export function snapshot(sessionId: string, timer: { hostNowMs: number; endsAtMs: number | null; remainingMs: number }, extra: Record<string, unknown> = {}): CollaborationPayload {
  return {
    type: 'snapshot',
    snapshot: {
      sessionId,
      roomName: 'Tavrelin timer',
      hostNowMs: timer.hostNowMs,
      revision: 3,
      timer: {
        programmeId: 'prg-1',
        programmeItemId: 'lsi-1',
        programmeItemTitle: 'Welcome and notices',
        hostNowMs: timer.hostNowMs,
        startedAtMs: timer.endsAtMs === null ? null : timer.hostNowMs,
        pausedAtMs: timer.endsAtMs === null ? timer.hostNowMs : null,
        endsAtMs: timer.endsAtMs,
        durationMs: 600_000,
        remainingMs: timer.remainingMs,
        adjustmentMs: 0,
        running: timer.endsAtMs !== null,
        projectedFinishMs: timer.endsAtMs,
        revision: 3,
      },
      programme: {
        id: 'prg-1',
        name: 'Sunday service',
        currentItemId: 'lsi-1',
        items: [
          { id: 'lsi-0', title: 'Worship', durationSeconds: 900, status: 'completed' },
          { id: 'lsi-1', title: 'Welcome and notices', durationSeconds: 600, status: 'current' },
          { id: 'lsi-2', title: 'Sermon', durationSeconds: 1800, status: 'upcoming' },
        ],
      },
      devices: [],
      pendingRequests: [],
      recentMessages: [],
      ...extra,
    },
  } as CollaborationPayload;
}

