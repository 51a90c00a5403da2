import { describe, expect, it } from 'vitest';
import { portFromEntry, PORT_OUT_OF_RANGE } from './portEntry';

describe('ProPresenter API port entry', () => {
  it.each([
    ['1', { port: 1 }],
    ['65535', { port: 65535 }],
    [' 1025 ', { port: 1025 }],
    ['1025.4', { port: 1025 }],
    ['', { port: 50001 }],
    ['e', { port: 50001 }],
    ['0', { error: PORT_OUT_OF_RANGE }],
    ['0.4', { error: PORT_OUT_OF_RANGE }],
    ['-80', { error: PORT_OUT_OF_RANGE }],
    ['65536', { error: PORT_OUT_OF_RANGE }],
    ['70000', { error: PORT_OUT_OF_RANGE }],
    ['1e9', { error: PORT_OUT_OF_RANGE }],
  ])('%j stores %j', (text, expected) => {
    expect(portFromEntry(text)).toEqual(expected);
  });
});
