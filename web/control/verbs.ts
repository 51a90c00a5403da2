// The actions a show controller may ask for, and the checks on their
// arguments. The host checks them too before it forwards a request; the page
// checks again because it never trusts what crosses the bridge.

export const CONTROL_VERBS = [
  'start',
  'pause',
  'resume',
  'toggle',
  'reset',
  'next',
  'previous',
  'identify',
  'message-clear',
  'adjust',
  'message-show',
  'blackout',
] as const;

export type ControlVerb = (typeof CONTROL_VERBS)[number];

export type ControlCommand =
  | { verb: Exclude<ControlVerb, 'adjust' | 'message-show' | 'blackout'> }
  | { verb: 'adjust'; seconds: number }
  | { verb: 'message-show'; text: string }
  | { verb: 'blackout'; on: boolean };

export const ADJUST_LIMIT_SECONDS = 86_400;
export const MESSAGE_MAX_CHARS = 280;

export const VERB_ERRORS = {
  unknown: 'Tavrelin does not know that control action.',
  arguments: 'The control action needs its arguments as a JSON object.',
  adjust: 'The adjustment must be a whole number of seconds from -86400 to 86400, other than zero.',
  messageEmpty: 'The message must not be empty.',
  messageLong: `The message must not be longer than ${MESSAGE_MAX_CHARS} characters.`,
  blackout: 'Blackout needs "on" set to true or false.',
} as const;

export type ParsedCommand = { ok: true; command: ControlCommand } | { ok: false; error: string };

export function isControlVerb(value: unknown): value is ControlVerb {
  return typeof value === 'string' && (CONTROL_VERBS as readonly string[]).includes(value);
}

/** Characters as a reader counts them (a surrogate pair is one). */
function characterCount(text: string): number {
  return Array.from(text).length;
}

/** Reads a request that crossed the bridge: the verb and its arguments as JSON text (or already parsed). */
export function parseCommand(verb: unknown, rawArgs: unknown): ParsedCommand {
  if (!isControlVerb(verb)) return { ok: false, error: VERB_ERRORS.unknown };
  let args: unknown = rawArgs;
  if (typeof rawArgs === 'string') {
    if (rawArgs.trim() === '') args = {};
    else {
      try {
        args = JSON.parse(rawArgs);
      } catch {
        return { ok: false, error: VERB_ERRORS.arguments };
      }
    }
  }
  if (args === null || args === undefined) args = {};
  if (typeof args !== 'object' || Array.isArray(args)) return { ok: false, error: VERB_ERRORS.arguments };
  const fields = args as Record<string, unknown>;
  switch (verb) {
    case 'adjust': {
      const seconds = fields.seconds;
      if (typeof seconds !== 'number' || !Number.isInteger(seconds) || seconds === 0 || Math.abs(seconds) > ADJUST_LIMIT_SECONDS) {
        return { ok: false, error: VERB_ERRORS.adjust };
      }
      return { ok: true, command: { verb, seconds } };
    }
    case 'message-show': {
      const text = typeof fields.text === 'string' ? fields.text.trim() : '';
      if (text === '') return { ok: false, error: VERB_ERRORS.messageEmpty };
      if (characterCount(text) > MESSAGE_MAX_CHARS) return { ok: false, error: VERB_ERRORS.messageLong };
      return { ok: true, command: { verb, text } };
    }
    case 'blackout':
      if (typeof fields.on !== 'boolean') return { ok: false, error: VERB_ERRORS.blackout };
      return { ok: true, command: { verb, on: fields.on } };
    default:
      return { ok: true, command: { verb } };
  }
}
