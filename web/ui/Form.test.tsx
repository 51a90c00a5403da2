import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { Field, SegmentedControl, Select } from './Form';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = document.createElement('div');
document.body.append(host);
const root = createRoot(host);
afterEach(() => act(() => root.render(null)));

describe('Select options', () => {
  it('draws the listed choices first, then any extra children, and selects by value', () => {
    act(() =>
      root.render(
        <Select aria-label="Weight" value={600} onChange={() => {}} options={[{ value: 400, label: 'Regular' }, { value: 600, label: 'Semibold' }]}>
          <option value="gone">Room no longer exists</option>
        </Select>,
      ),
    );
    const select = host.querySelector('select')!;
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([
      ['400', 'Regular'],
      ['600', 'Semibold'],
      ['gone', 'Room no longer exists'],
    ]);
    expect(select.value).toBe('600');
  });
});

describe('segmented control names', () => {
  const OPTIONS = [
    { value: 'light', label: 'Light' },
    { value: 'dark', label: 'Dark' },
  ] as const;
  const nameOf = (group: Element) => {
    const ids = group.getAttribute('aria-labelledby');
    return group.getAttribute('aria-label') ?? (ids ? document.getElementById(ids)?.textContent : null);
  };

  it.each([
    ['named by the field it sits in', <Field label="Appearance" as="group" key="f"><SegmentedControl value="light" options={OPTIONS} onChange={() => {}} /></Field>, 'Appearance'],
    ['named by its own label', <SegmentedControl key="s" label="Category" value="light" options={OPTIONS} onChange={() => {}} />, 'Category'],
  ])('%s', (_label, element, name) => {
    act(() => root.render(element));
    expect(nameOf(host.querySelector('[role="radiogroup"]')!)).toBe(name);
  });
});
