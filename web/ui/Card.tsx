import type { HTMLAttributes, ReactNode } from 'react';
import { cx } from './cx';

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cx('rounded-xl border border-line bg-surface shadow-card', className)} {...rest} />;
}

export interface SectionProps {
  title: string;
  /** One line under the title explaining what the section is for. */
  hint?: ReactNode;
  /** Controls placed at the right of the title row. */
  actions?: ReactNode;
  children?: ReactNode;
  className?: string;
  id?: string;
}

/** A titled card: the building block of settings-like pages. */
export function Section({ title, hint, actions, children, className, id }: SectionProps) {
  const headingId = id ? `${id}-title` : undefined;
  return (
    <Card className={cx('p-0', className)}>
      <section aria-labelledby={headingId} aria-label={headingId ? undefined : title} id={id}>
        <header className="flex items-start justify-between gap-4 border-b border-line px-6 py-4">
          <div className="min-w-0">
            <h2 id={headingId} className="text-[15px] font-semibold text-fg">
              {title}
            </h2>
            {hint && <p className="mt-0.5 text-[13px] text-fg-muted">{hint}</p>}
          </div>
          {actions && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
        </header>
        <div className="space-y-5 px-6 py-5">{children}</div>
      </section>
    </Card>
  );
}

/** A horizontal rule between groups inside a section. */
export function Divider() {
  return <hr className="border-0 border-t border-line" />;
}
