// The Settings page. Account, invitations, team, ProPresenter, software
// updates and backup sections join this list in their places when those
// features exist: account, invitations, team, branding, general,
// ProPresenter, timer defaults, messages, updates, guidance, data (backup
// first).

import { Page, PageHeader } from '../../ui';
import { AccountSection } from './AccountSection';
import { DataSection } from './DataSection';
import { GeneralSection } from './GeneralSection';
import { GuidanceSection } from './GuidanceSection';
import { InvitationsSection } from './InvitationsSection';
import { MessagesSection } from './MessagesSection';
import { ProPresenterSection } from './ProPresenterSection';
import { RemoteControlSection } from './RemoteControlSection';
import { ReportBrandingSection } from './ReportBrandingSection';
import { SoftwareUpdatesSection } from './SoftwareUpdatesSection';
import { TeamSection } from './TeamSection';
import { TimerDefaultsSection } from './TimerDefaultsSection';
import { UnfinishedSessionBanner } from '../live-programme/UnfinishedSessionBanner';

export default function SettingsPage() {
  return (
    <Page width="narrow">
      <UnfinishedSessionBanner />
      <PageHeader title="Settings" subtitle="Manage your account and preferences." />
      <div className="space-y-6">
        <AccountSection />
        <InvitationsSection />
        <TeamSection />
        <ReportBrandingSection />
        <GeneralSection />
        <ProPresenterSection />
        <RemoteControlSection />
        <TimerDefaultsSection />
        <MessagesSection />
        <GuidanceSection />
        <DataSection />
        <SoftwareUpdatesSection />
      </div>
    </Page>
  );
}
