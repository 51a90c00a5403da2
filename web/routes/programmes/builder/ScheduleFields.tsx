// Date and start-time fields with their pickers: a month calendar (Monday
// first, days before today disabled unless allowed) and a list of quarter
// hours (times before now disabled when the date is today).

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { localDate, localTime, parseDate } from '../../../formats/programmeTime';
import { Field, IconButton, TextInput, cx } from '../../../ui';
import { monthHeading, monthWeeks, QUARTER_HOURS, WEEKDAY_LABELS } from './calendar';

function Popover({ open, onClose, children, label }: { open: boolean; onClose: () => void; children: ReactNode; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    const onDown = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open, onClose]);
  if (!open) return null;
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={label}
      className="absolute left-0 top-full z-30 mt-1 rounded-lg border border-line bg-surface p-3 shadow-lg"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
    >
      {children}
    </div>
  );
}

export function DateField({ value, onChange, allowPast }: { value: string; onChange: (date: string) => void; allowPast: boolean }) {
  const [open, setOpen] = useState(false);
  const today = localDate();
  const shown = parseDate(value) ?? parseDate(today)!;
  const [view, setView] = useState({ year: shown.year, month: shown.month });
  const openPicker = () => {
    const at = parseDate(value) ?? parseDate(localDate())!;
    setView({ year: at.year, month: at.month });
    setOpen(true);
  };
  const step = (delta: number) => {
    const d = new Date(view.year, view.month - 1 + delta, 1);
    setView({ year: d.getFullYear(), month: d.getMonth() + 1 });
  };
  return (
    <Field label="Date">
      <div className="relative flex items-center gap-1">
        <TextInput type="text" placeholder="YYYY-MM-DD" value={value} onChange={(e) => onChange(e.target.value.trim())} className="w-36 font-mono" data-testid="programme-date" />
        <IconButton icon="activity" label="Choose date" onClick={() => (open ? setOpen(false) : openPicker())} />
        <Popover open={open} onClose={() => setOpen(false)} label="Choose date">
          <div className="mb-2 flex items-center justify-between gap-2">
            <IconButton icon="chevron-left" label="Previous month" onClick={() => step(-1)} />
            <span className="text-sm font-semibold text-fg">{monthHeading(view.year, view.month)}</span>
            <IconButton icon="chevron-right" label="Next month" onClick={() => step(1)} />
          </div>
          <table className="text-center text-sm">
            <thead>
              <tr>
                {WEEKDAY_LABELS.map((d) => (
                  <th key={d} className="h-7 w-9 text-xs font-medium text-fg-subtle">
                    {d}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {monthWeeks(view.year, view.month).map((week, w) => (
                <tr key={w}>
                  {week.map((day, i) => (
                    <td key={i} className="p-0.5">
                      {day && (
                        <button
                          type="button"
                          disabled={!allowPast && day < today}
                          aria-pressed={day === value}
                          aria-label={day}
                          onClick={() => {
                            onChange(day);
                            setOpen(false);
                          }}
                          className={cx(
                            'h-8 w-8 rounded-md tabular-nums hover:bg-surface-2 disabled:cursor-not-allowed disabled:opacity-35',
                            day === value && 'bg-accent text-accent-fg hover:bg-accent',
                            day === today && day !== value && 'font-semibold text-accent-text',
                          )}
                        >
                          {Number(day.slice(8))}
                        </button>
                      )}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </Popover>
      </div>
    </Field>
  );
}

export function TimeField({ value, date, onChange }: { value: string; date: string; onChange: (time: string) => void }) {
  const [open, setOpen] = useState(false);
  const isToday = (date === '' ? localDate() : date) === localDate();
  const now = localTime();
  return (
    <Field label="Start time">
      <div className="relative flex items-center gap-1">
        <TextInput type="text" placeholder="HH:MM" value={value} onChange={(e) => onChange(e.target.value.trim())} className="w-24 font-mono" data-testid="programme-start" />
        <IconButton icon="timer" label="Choose start time" onClick={() => setOpen(!open)} />
        <Popover open={open} onClose={() => setOpen(false)} label="Choose start time">
          <ul className="max-h-64 w-28 overflow-y-auto" role="listbox" aria-label="Start times">
            {QUARTER_HOURS.map((time) => {
              const disabled = isToday && time < now;
              return (
                <li key={time}>
                  <button
                    type="button"
                    role="option"
                    aria-selected={time === value}
                    disabled={disabled}
                    onClick={() => {
                      onChange(time);
                      setOpen(false);
                    }}
                    className={cx('w-full rounded px-2 py-1 text-left font-mono text-sm hover:bg-surface-2 disabled:cursor-not-allowed disabled:opacity-35', time === value && 'bg-accent-soft text-accent-text')}
                  >
                    {time}
                  </button>
                </li>
              );
            })}
          </ul>
        </Popover>
      </div>
    </Field>
  );
}
