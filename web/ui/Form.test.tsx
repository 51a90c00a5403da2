import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { Select } from './Form';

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
