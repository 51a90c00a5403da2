import { describe, expect, it } from 'vitest';
import { parseCommand, VERB_ERRORS } from './verbs';

describe('control command parsing', () => {
  it.each([
    ['start', '', { verb: 'start' }],
    ['pause', '{}', { verb: 'pause' }],
    ['identify', 'null', { verb: 'identify' }],
    ['adjust', '{"seconds":-300}', { verb: 'adjust', seconds: -300 }],
    ['adjust', '{"seconds":86400}', { verb: 'adjust', seconds: 86400 }],
    ['message-show', '{"text":"  Wrap up now  "}', { verb: 'message-show', text: 'Wrap up now' }],
    ['message-show', JSON.stringify({ text: '😀'.repeat(280) }), { verb: 'message-show', text: '😀'.repeat(280) }],
    ['blackout', '{"on":false}', { verb: 'blackout', on: false }],
  ])('%s %s is accepted', (verb, args, command) => {
    expect(parseCommand(verb, args)).toEqual({ ok: true, command });
  });

  it.each([
    ['launch', '{}', VERB_ERRORS.unknown],
    [42, '{}', VERB_ERRORS.unknown],
    ['__proto__', '{}', VERB_ERRORS.unknown],
    ['start', '{not json', VERB_ERRORS.arguments],
    ['start', '[1]', VERB_ERRORS.arguments],
    ['adjust', '"60"', VERB_ERRORS.arguments],
    ['adjust', '{}', VERB_ERRORS.adjust],
    ['adjust', '{"seconds":0}', VERB_ERRORS.adjust],
    ['adjust', '{"seconds":1.5}', VERB_ERRORS.adjust],
    ['adjust', '{"seconds":"60"}', VERB_ERRORS.adjust],
    ['adjust', '{"seconds":86401}', VERB_ERRORS.adjust],
    ['adjust', '{"seconds":1e400}', VERB_ERRORS.adjust],
    ['message-show', '{"text":"   "}', VERB_ERRORS.messageEmpty],
    ['message-show', '{"text":7}', VERB_ERRORS.messageEmpty],
    ['message-show', JSON.stringify({ text: 'x'.repeat(281) }), VERB_ERRORS.messageLong],
    ['blackout', '{"on":"true"}', VERB_ERRORS.blackout],
    ['blackout', '{}', VERB_ERRORS.blackout],
  ])('%s %s is refused', (verb, args, error) => {
    expect(parseCommand(verb, args)).toEqual({ ok: false, error });
  });
});
