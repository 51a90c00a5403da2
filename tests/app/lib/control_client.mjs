// A show controller's side of Tavrelin's remote control, for tests and the
// bench: HTTP with Node's fetch, the events WebSocket with `ws`, and OSC
// packets written by hand over UDP.
import dgram from 'node:dgram';
import net from 'node:net';
import { createRequire } from 'node:module';
import path from 'node:path';

import { repoRoot } from './real_app.mjs';

const WebSocket = createRequire(path.join(repoRoot, 'web/package.json'))('ws');

/** One HTTP call; answers { status, body } with the body parsed when it is JSON. */
export async function controlHttp(base, method, route, { key, bearer, body, raw, timeoutMs = 8000 } = {}) {
  const headers = {};
  if (key !== undefined) headers['x-tavrelin-key'] = key;
  if (bearer !== undefined) headers.authorization = `Bearer ${bearer}`;
  if (body !== undefined || raw !== undefined) headers['content-type'] = 'application/json';
  const response = await fetch(`${base}${route}`, {
    method,
    headers,
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let parsed = text;
  try {
    parsed = JSON.parse(text);
  } catch {
    /* the documentation page, or an error page */
  }
  return { status: response.status, body: parsed, type: response.headers.get('content-type') ?? '' };
}

/** Runs a verb over HTTP. */
export const act = (base, key, verb, args) => controlHttp(base, 'POST', `/v1/${verb}`, { key, body: args });

/**
 * Opens the events WebSocket. Every message is kept in `messages`; `next(pred)`
 * waits for the first unread message that matches.
 */
export function openEvents(base, { key, query } = {}) {
  const url = `${base.replace(/^http/, 'ws')}/v1/events${query ? `?${query}` : ''}`;
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url, { headers: key === undefined ? {} : { 'x-tavrelin-key': key }, perMessageDeflate: false });
    const messages = [];
    const waiters = [];
    let read = 0;
    const deliver = () => {
      for (let w = 0; w < waiters.length; w += 1) {
        const waiter = waiters[w];
        const index = messages.findIndex((m, i) => i >= waiter.from && waiter.match(m.data));
        if (index < 0) continue;
        waiters.splice(w, 1);
        w -= 1;
        clearTimeout(waiter.timer);
        waiter.resolve(messages[index]);
      }
    };
    socket.on('message', (data) => {
      messages.push({ at: performance.now(), data: JSON.parse(String(data)) });
      deliver();
    });
    socket.once('unexpected-response', (_req, res) => reject(Object.assign(new Error(`upgrade refused: ${res.statusCode}`), { status: res.statusCode })));
    socket.once('error', reject);
    socket.once('open', () =>
      resolve({
        socket,
        messages,
        /** Waits for a message after the last one taken that satisfies `match`. */
        next(match = () => true, timeoutMs = 8000) {
          return new Promise((res, rej) => {
            const waiter = {
              from: read,
              match,
              resolve: (m) => {
                read = messages.indexOf(m) + 1;
                res(m);
              },
              timer: setTimeout(() => rej(new Error('no matching WebSocket message in time')), timeoutMs),
            };
            waiters.push(waiter);
            deliver();
          });
        },
        send: (value) => socket.send(JSON.stringify(value)),
        closed: new Promise((r) => socket.once('close', (code) => r(code))),
        close: () => socket.close(),
      }),
    );
  });
}

// ---- OSC 1.0: strings NUL-terminated and padded to 4 bytes, big-endian numbers.

function oscString(text) {
  const bytes = Buffer.from(`${text}\0`, 'utf8');
  return Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4)]);
}

/**
 * One OSC message. Each argument is [tag, value]: 's' text, 'i' int32,
 * 'f' float32, 'T'/'F' (no value).
 */
export function oscMessage(address, args) {
  const tags = `,${args.map(([tag]) => tag).join('')}`;
  const parts = [oscString(address), oscString(tags)];
  for (const [tag, value] of args) {
    if (tag === 's') parts.push(oscString(value));
    else if (tag === 'i') {
      const b = Buffer.alloc(4);
      b.writeInt32BE(value);
      parts.push(b);
    } else if (tag === 'f') {
      const b = Buffer.alloc(4);
      b.writeFloatBE(value);
      parts.push(b);
    }
  }
  return Buffer.concat(parts);
}

/** Sends OSC packets to the listener's UDP port on 127.0.0.1. */
export async function sendOsc(port, ...packets) {
  const socket = dgram.createSocket('udp4');
  try {
    for (const packet of packets) {
      await new Promise((resolve, reject) => socket.send(packet, port, '127.0.0.1', (error) => (error ? reject(error) : resolve())));
    }
  } finally {
    socket.close();
  }
}

/**
 * A POST declaring a body of `bodyBytes` on a plain socket, sending the body
 * only when no answer came within `waitMs` of the headers (300 ms, as a
 * client waiting for "100 Continue" does; 0 sends it at once). `chunked`
 * streams it in 4 KiB chunks without declaring a length. Answers the status
 * code, or what ended the socket.
 */
export function postRaw(port, route, key, bodyBytes, { chunked = false, waitMs = 300 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    let received = '';
    const status = () => Number(received.match(/^HTTP\/1\.1 (\d{3})/)?.[1] ?? 0);
    socket.setTimeout(8000, () => socket.destroy(new Error('timeout')));
    socket.on('data', (chunk) => {
      received += chunk;
      if (status() && status() !== 100) {
        resolve(status());
        socket.destroy();
      }
    });
    socket.once('error', (error) => resolve(status() || error.code || error.message));
    socket.once('close', () => resolve(status() || 'closed'));
    socket.once('connect', () => {
      const framing = chunked ? 'transfer-encoding: chunked' : `content-length: ${bodyBytes}`;
      socket.write(`POST ${route} HTTP/1.1\r\nHost: 127.0.0.1\r\nx-tavrelin-key: ${key}\r\ncontent-type: application/json\r\n${framing}\r\n\r\n`);
      const body = () => {
        if (socket.destroyed || status()) return;
        if (!chunked) {
          socket.write('x'.repeat(bodyBytes));
          return;
        }
        for (let left = bodyBytes; left > 0; left -= 4096) {
          const size = Math.min(4096, left);
          socket.write(`${size.toString(16)}\r\n${'x'.repeat(size)}\r\n`);
        }
        socket.write('0\r\n\r\n');
      };
      if (waitMs > 0) setTimeout(body, waitMs);
      else body();
    });
  });
}
