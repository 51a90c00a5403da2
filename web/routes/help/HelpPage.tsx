import { Link } from '@tanstack/react-router';
import { useId, useMemo, useState } from 'react';
import { restartTour } from '../../app/tour/tourState';
import { Button, buttonClasses, Card, EmptyState, Icon, Page, PageHeader, TextInput, cx } from '../../ui';
import { HELP_GUIDES, HELP_QUESTIONS, type HelpGuide, type HelpQuestion } from './helpContent';
import { searchHelp } from './helpSearch';

export default function HelpPage() {
  const [query, setQuery] = useState('');
  const found = useMemo(() => searchHelp(HELP_GUIDES, HELP_QUESTIONS, query), [query]);
  const nothing = found.guides.length === 0 && found.questions.length === 0;

  return (
    <Page>
      <PageHeader eyebrow="Guidance" title="Help & FAQ" subtitle="Find a feature or answer." />

      <TextInput
        type="search"
        aria-label="Search help"
        placeholder="Search help, for example ‘quiz’, ‘screen’ or ‘backup’"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        className="h-11 text-[15px]"
      />

      <div className="mt-6 grid gap-6 lg:grid-cols-[1fr_280px]">
        <div className="min-w-0 space-y-8">
          {nothing ? (
            <EmptyState icon="help" title="No guide matched that search">
              Try a shorter word or browse the feature names in the sidebar.
            </EmptyState>
          ) : (
            <>
              {found.guides.length > 0 && (
                <section aria-labelledby="help-guides">
                  <h2 id="help-guides" className="mb-3 text-base font-semibold text-fg">
                    Feature guides
                  </h2>
                  <ul className="space-y-2">
                    {found.guides.map((guide) => (
                      <li key={guide.id}>
                        <GuideEntry guide={guide} />
                      </li>
                    ))}
                  </ul>
                </section>
              )}
              {found.questions.length > 0 && (
                <section aria-labelledby="help-faq">
                  <h2 id="help-faq" className="mb-3 text-base font-semibold text-fg">
                    Frequently asked questions
                  </h2>
                  <ul className="space-y-2">
                    {found.questions.map((question) => (
                      <li key={question.id}>
                        <QuestionEntry question={question} />
                      </li>
                    ))}
                  </ul>
                </section>
              )}
            </>
          )}
        </div>

        <aside>
          <Card className="p-5 lg:sticky lg:top-8">
            <span className="flex h-10 w-10 items-center justify-center rounded-lg bg-accent-soft text-accent-text">
              <Icon name="compass" size={20} />
            </span>
            <h2 className="mt-3 text-base font-semibold text-fg">New to Tavrelin?</h2>
            <p className="mt-1 text-sm text-fg-muted">Try a short timer or take the tour.</p>
            <div className="mt-4 flex flex-col gap-2">
              <Link to="/quick-timer" className={buttonClasses('primary')}>
                Practise quick timer
              </Link>
              <Button onClick={restartTour}>Start guided tour</Button>
            </div>
          </Card>
        </aside>
      </div>
    </Page>
  );
}

function Expandable({ heading, label, children }: { heading: React.ReactNode; label?: string; children: React.ReactNode }) {
  const [open, setOpen] = useState(false);
  const panelId = useId();
  return (
    <Card className="overflow-hidden">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen(!open)}
        className="flex w-full items-center justify-between gap-4 px-5 py-3.5 text-left hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-[-2px] focus-visible:outline-focus"
      >
        <span className="min-w-0">
          {label && <span className="block text-xs font-semibold uppercase tracking-wider text-fg-subtle">{label}</span>}
          <span className="block text-sm font-semibold text-fg">{heading}</span>
        </span>
        <Icon name="chevron-right" size={16} className={cx('shrink-0 text-fg-subtle transition-transform', open && 'rotate-90')} />
      </button>
      <div id={panelId} hidden={!open} className="border-t border-line px-5 py-4">
        {children}
      </div>
    </Card>
  );
}

function GuideEntry({ guide }: { guide: HelpGuide }) {
  return (
    <Expandable heading={guide.title} label={guide.area}>
      <ol className="list-decimal space-y-1.5 pl-5 text-sm text-fg-muted marker:font-semibold marker:text-fg-subtle">
        {guide.steps.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      {guide.screenshots && guide.screenshots.length > 0 && (
        <div className="mt-4 grid gap-4 sm:grid-cols-2">
          {guide.screenshots.map((shot) => (
            <figure key={shot.src} className="overflow-hidden rounded-lg border border-line bg-surface-2">
              <img src={shot.src} alt={shot.caption} loading="lazy" className="block w-full" />
              <figcaption className="px-3 py-2 text-xs text-fg-muted">{shot.caption}</figcaption>
            </figure>
          ))}
        </div>
      )}
    </Expandable>
  );
}

function QuestionEntry({ question }: { question: HelpQuestion }) {
  return (
    <Expandable heading={question.question}>
      <p className="text-sm text-fg-muted">{question.answer}</p>
    </Expandable>
  );
}
