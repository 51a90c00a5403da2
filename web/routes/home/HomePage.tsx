import { Link } from '@tanstack/react-router';
import { ROUTE_TABLE } from '../../app/routeTable';
import { setTheme, useIsDark } from '../../stores/theme';
import { useActiveSession } from '../../stores/live/liveSession';
import { useTimerState } from '../../stores/useTimer';
import { buttonClasses, Button, Card, cx, Icon, Page, type IconName } from '../../ui';
import { NewProgrammeButton } from '../programmes/NewProgrammeButton';
import { UnfinishedSessionBanner } from '../live-programme/UnfinishedSessionBanner';

/** A large link button that wraps its words in a narrow card instead of spilling out. */
const WRAPPING_LINK = 'h-auto min-h-[2.75rem] max-w-full whitespace-normal py-2 text-center';

/** Links only to screens that exist, so Home never leads to "Page not found". */
const hasPage = (path: string) => ROUTE_TABLE.some((entry) => entry.path === path && !!entry.page);

export default function HomePage() {
  const dark = useIsDark();
  const timer = useTimerState();
  // While a programme is live the main timer is its item's: the way back is its console.
  const session = useActiveSession();
  const nextMode = dark ? 'light' : 'dark';
  const programmeLinks = [
    { label: 'Templates', to: '/templates', icon: 'templates' as IconName },
    { label: 'Scheduled Programmes', to: '/programmes', icon: 'programmes' as IconName },
  ].filter((link) => hasPage(link.to));

  return (
    <Page>
      <UnfinishedSessionBanner />
      <header className="mb-8 flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-3xl font-semibold tracking-tight text-fg">Tavrelin</h1>
          <p className="mt-1 text-[15px] text-fg-muted">Simple timing for live events.</p>
        </div>
        <Button icon={dark ? 'sun' : 'moon'} aria-label={`Switch to ${nextMode} mode`} onClick={() => setTheme(nextMode)}>
          {dark ? 'Light mode' : 'Dark mode'}
        </Button>
      </header>

      <div className="grid gap-5 md:grid-cols-2">
        <Card className="flex flex-col p-6">
          <section aria-labelledby="home-quick-timer" className="flex flex-1 flex-col">
            <div className="flex items-center gap-3">
              <span className="flex h-10 w-10 items-center justify-center rounded-lg bg-accent-soft text-accent-text">
                <Icon name="timer" size={20} />
              </span>
              <h2 id="home-quick-timer" className="text-lg font-semibold text-fg">
                Quick Timer
              </h2>
            </div>
            <p className="mt-4 text-xl font-semibold tracking-tight text-fg">Start now.</p>
            <p className="mt-1 text-sm text-fg-muted">Choose a duration and begin.</p>
            <div className="mt-6">
              {session ? (
                <Link to="/programmes/$programmeId/live" params={{ programmeId: session.programmeId }} className={cx(buttonClasses('primary', 'lg'), WRAPPING_LINK)}>
                  Return to Programme
                </Link>
              ) : timer.live ? (
                <Link to="/live" className={cx(buttonClasses('primary', 'lg'), WRAPPING_LINK)}>
                  Return to Live Timer
                </Link>
              ) : (
                <Link to="/quick-timer" className={cx(buttonClasses('primary', 'lg'), WRAPPING_LINK)}>
                  Start Quick Timer
                </Link>
              )}
            </div>
          </section>
        </Card>

        {programmeLinks.length > 0 && (
          <Card className="flex flex-col p-6">
            <section aria-labelledby="home-programmes">
              <div className="flex items-center gap-3">
                <span className="flex h-10 w-10 items-center justify-center rounded-lg bg-success-soft text-success-text">
                  <Icon name="programmes" size={20} />
                </span>
                <h2 id="home-programmes" className="text-lg font-semibold text-fg">
                  Programmes
                </h2>
              </div>
              <ul className="mt-4 space-y-2">
                {programmeLinks.map((link) => (
                  <li key={link.to}>
                    <Link to={link.to} className={buttonClasses('secondary', 'md', 'w-full justify-start')}>
                      <Icon name={link.icon} size={17} />
                      {link.label}
                    </Link>
                  </li>
                ))}
              </ul>
              <div className="mt-4">
                <NewProgrammeButton />
              </div>
            </section>
          </Card>
        )}
      </div>
    </Page>
  );
}
