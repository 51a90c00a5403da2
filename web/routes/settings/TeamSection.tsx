// "Team access": who can plan, operate and view the active organisation.
// Owners and administrators invite people, change roles and remove access;
// everyone signed in sees the list.

import { useEffect, useState, type FormEvent } from 'react';
import { accountStore } from '../../stores/account';
import { useStore } from '../../stores/createStore';
import {
  canManageEntry,
  changeRole,
  clearTeam,
  DEFAULT_INVITE_ROLE,
  entryDetail,
  invite,
  isManagerRole,
  isOwnEntry,
  isPending,
  loadTeam,
  offeredRoles,
  removeButtonLabel,
  removeEntry,
  removeQuestion,
  ROLE_DESCRIPTIONS,
  ROLE_LABELS,
  teamStore,
  type InvitableRole,
  type TeamEntry,
  type TeamLine,
  type TeamViewer,
} from '../../stores/team';
import { Button, ConfirmInline, Field, Notice, Section, Select, TextInput } from '../../ui';

const Line = ({ line }: { line: TeamLine | null }) => (line ? <Notice tone={line.tone}>{line.text}</Notice> : null);

export function TeamSection() {
  const { mode, session } = useStore(accountStore);
  const team = useStore(teamStore);
  const visible = mode === 'authenticated' && session !== null && Boolean(session.organisationId);
  const organisationId = visible ? session.organisationId : undefined;

  useEffect(() => {
    clearTeam();
    if (organisationId) void loadTeam();
  }, [organisationId, mode]);

  if (!visible || !session) return null;
  const viewer: TeamViewer = { userId: session.userId, email: session.email, role: session.role };
  const manager = isManagerRole(session.role);

  return (
    <Section
      title="Team access"
      id="team"
      hint="Control who can plan, operate and view this organisation."
      actions={
        <Button size="sm" icon="refresh" onClick={() => void loadTeam()} disabled={team.loading}>
          Refresh team
        </Button>
      }
    >
      {manager && <InviteForm viewer={viewer} busy={team.busy} line={team.inviteLine} />}
      <div className="space-y-3">
        <h3 className="text-sm font-semibold text-fg">People with access</h3>
        {team.entries.length === 0 && team.loading && <p className="text-sm text-fg-muted">Loading team…</p>}
        {team.entries.length === 0 && !team.loading && !team.loadError && <p className="text-sm text-fg-muted">No team members found.</p>}
        {team.entries.length > 0 && (
          <ul className="divide-y divide-line rounded-lg border border-line">
            {team.entries.map((entry) => (
              <TeamRow key={entry.invitationId || entry.userId || entry.email} entry={entry} viewer={viewer} busy={team.busy} />
            ))}
          </ul>
        )}
        {team.loadError && <Notice tone="danger">{team.loadError}</Notice>}
        <Line line={team.peopleLine} />
      </div>
    </Section>
  );
}

function InviteForm({ viewer, busy, line }: { viewer: TeamViewer; busy: boolean; line: TeamLine | null }) {
  const roles = offeredRoles(viewer.role);
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<InvitableRole>(DEFAULT_INVITE_ROLE);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !email.trim()) return;
    if (await invite(email, role)) setEmail('');
  };
  return (
    <form className="space-y-3" onSubmit={submit} aria-labelledby="team-invite-title">
      <h3 id="team-invite-title" className="text-sm font-semibold text-fg">
        Invite a team member
      </h3>
      <div className="grid gap-3 sm:grid-cols-[1fr_auto_auto] sm:items-end">
        <Field label="Email">
          <TextInput type="email" value={email} onChange={(e) => setEmail(e.target.value)} autoComplete="off" maxLength={254} placeholder="name@example.org" />
        </Field>
        <Field label="Role">
          <Select
            value={role}
            onChange={(e) => setRole(e.target.value as InvitableRole)}
            options={roles.map((r) => ({ value: r, label: ROLE_LABELS[r] }))}
          />
        </Field>
        <Button type="submit" variant="primary" icon="plus" disabled={busy || !email.trim()}>
          Invite
        </Button>
      </div>
      <p className="text-[13px] text-fg-muted">{ROLE_DESCRIPTIONS[role]}</p>
      <Line line={line} />
    </form>
  );
}

function TeamRow({ entry, viewer, busy }: { entry: TeamEntry; viewer: TeamViewer; busy: boolean }) {
  const [confirming, setConfirming] = useState(false);
  const own = isOwnEntry(entry, viewer);
  const manageable = canManageEntry(entry, viewer);
  const roles = offeredRoles(viewer.role);
  return (
    <li className="space-y-2 px-4 py-3">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="min-w-0">
          <p className="truncate text-sm font-medium text-fg">
            {entry.email}
            {own && <span className="font-normal text-fg-muted">{' (you)'}</span>}
          </p>
          <p className="text-[13px] text-fg-muted">{entryDetail(entry)}</p>
        </div>
        {manageable ? (
          <div className="flex items-center gap-2">
            <Select
              aria-label={`Role for ${entry.email}`}
              value={entry.role}
              disabled={busy}
              onChange={(e) => void changeRole(entry, e.target.value as InvitableRole)}
              options={roles.map((r) => ({ value: r, label: ROLE_LABELS[r] }))}
            />
            {!confirming && (
              <Button size="sm" variant="danger-ghost" disabled={busy} aria-label={removeButtonLabel(entry)} onClick={() => setConfirming(true)}>
                {isPending(entry) ? 'Cancel invitation' : 'Remove'}
              </Button>
            )}
          </div>
        ) : (
          <span className="rounded-full bg-surface-2 px-2.5 py-0.5 text-xs font-medium text-fg-muted">{ROLE_LABELS[entry.role]}</span>
        )}
      </div>
      {confirming && (
        <ConfirmInline
          message={removeQuestion(entry)}
          confirmLabel={isPending(entry) ? 'Cancel invitation' : 'Remove'}
          cancelLabel="Keep"
          onCancel={() => setConfirming(false)}
          onConfirm={() => {
            setConfirming(false);
            void removeEntry(entry);
          }}
        />
      )}
    </li>
  );
}
