import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setAccountConfig } from '../account/config';
import { readStoredSession, type AccountSession } from '../account/sessionRecord';
import { STORAGE_KEYS } from '../storage';
import { acceptInvitation, clearInvitations, invitationsStore, loadInvitations, windowReload } from './invitationsStore';
import { INVITATION_SEND_FAILED, invitationAddress, sendInvitation, TeamError } from './teamApi';
import type { TeamEntry } from './teamRules';
import { changeRole, clearTeam, invite, loadTeam, removeEntry, teamStore } from './teamStore';

const BASE = 'https://accounts.test';
const RELAY = 'https://relay.test';
const KEY = 'tvl_pub_0123456789abcdefghijklmnopqrstuvwxyzAB';

type Answer = [number, unknown];
let answers: Record<string, Answer | (() => Answer)>;
let calls: { url: string; body: any; auth: string }[];

const respond = ([status, body]: Answer) =>
  new Response(body === undefined ? null : JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

function signedIn(patch: Partial<AccountSession> = {}) {
  const session: AccountSession = {
    accessToken: 'access-1',
    refreshToken: 'refresh-1',
    expiresAt: Date.now() + 3_600_000,
    email: 'owner@example.org',
    organisationName: 'Main hall',
    userId: 'user-owner',
    organisationId: 'org-1',
    role: 'owner',
    ...patch,
  };
  localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
}

const teamRow = (email: string, role: string, pendingId = '') => ({
  user_id: pendingId ? null : `user-${email}`,
  email,
  role,
  status: pendingId ? 'pending' : 'active',
  invitation_id: pendingId || null,
  created_at: '2026-12-01T10:00:00.000Z',
});

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  setAccountConfig({ url: BASE, publicKey: KEY, siteUrl: 'https://tavrelin.test' });
  clearTeam();
  clearInvitations();
  calls = [];
  answers = {
    '/auth/v1/user': [200, { id: 'user-owner', email: 'owner@example.org', user_metadata: {} }],
    '/rest/v1/rpc/list_my_organisations': [200, [{ organisation_id: 'org-1', organisation_name: 'Main hall', role: 'owner' }]],
    '/rest/v1/rpc/list_organisation_team': [200, [teamRow('owner@example.org', 'owner')]],
  };
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      const headers = (init.headers ?? {}) as Record<string, string>;
      calls.push({ url: input, body: init.body ? JSON.parse(String(init.body)) : null, auth: headers.Authorization ?? '' });
      const key = url.origin === RELAY ? `relay:${url.pathname}` : url.pathname;
      const answer = answers[key];
      if (!answer) return respond([404, { message: `no route ${key}` }]);
      return respond(typeof answer === 'function' ? answer() : answer);
    }),
  );
  vi.stubGlobal('__TAVRELIN_BUILD_SETTINGS__', { relayServiceUrl: `${RELAY}/` });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const callsTo = (suffix: string) => calls.filter((c) => c.url.endsWith(suffix));

describe('team access', () => {
  it('sends an invitation to the relay with the bearer token and the body the relay expects', async () => {
    expect(invitationAddress('https://relay.test///')).toBe('https://relay.test/v1/team/invitations');
    signedIn();
    answers['relay:/v1/team/invitations'] = [200, { invitationId: 'inv-9' }];
    expect(await invite('  New.Person@Example.ORG ', 'planner')).toBe(true);
    const [sent] = callsTo('/v1/team/invitations');
    expect(sent.url).toBe(`${RELAY}/v1/team/invitations`);
    expect(sent.auth).toBe('Bearer access-1');
    expect(sent.body).toEqual({ organisationId: 'org-1', email: 'new.person@example.org', role: 'planner' });
    expect(teamStore.getSnapshot().inviteLine).toEqual({
      tone: 'success',
      text: 'Invitation emailed to new.person@example.org. They can sign in with that email and accept it in Settings.',
    });
    await settle();
    expect(callsTo('/list_organisation_team')).toHaveLength(1);
  });

  it('shows the relay message, and reloads the team only when the invitation was saved', async () => {
    signedIn();
    const table: [Answer, string, number][] = [
      [[502, { message: 'Invitation saved, but the email could not be sent.' }], 'Invitation saved, but the email could not be sent.', 1],
      [[403, { message: 'Only the workspace owner can invite administrators.' }], 'Only the workspace owner can invite administrators.', 0],
      [[500, 'not an object'], INVITATION_SEND_FAILED, 0],
    ];
    for (const [answer, text, reloads] of table) {
      calls = [];
      answers['relay:/v1/team/invitations'] = answer;
      expect(await invite('a@example.org', 'viewer')).toBe(false);
      await settle();
      expect(teamStore.getSnapshot().inviteLine).toEqual({ tone: 'danger', text });
      expect(callsTo('/list_organisation_team')).toHaveLength(reloads);
    }
  });

  it('refuses to send the token to a relay on plain http elsewhere', async () => {
    signedIn();
    const session = readStoredSession()!;
    await expect(sendInvitation(session, { organisationId: 'org-1', email: 'a@example.org', role: 'viewer' }, 'http://relay.example.org')).rejects.toThrow(
      new TeamError(INVITATION_SEND_FAILED),
    );
    expect(calls).toHaveLength(0);
  });

  it('without a session each action says to sign in for what it does', async () => {
    await loadTeam();
    expect(teamStore.getSnapshot().loadError).toBe('Sign in to view your team.');
    await invite('a@example.org', 'viewer');
    expect(teamStore.getSnapshot().inviteLine?.text).toBe('Sign in to invite someone.');
    await removeEntry(teamRowEntry('viewer'));
    expect(teamStore.getSnapshot().peopleLine?.text).toBe('Sign in to update your team.');
    expect(calls).toHaveLength(0);
  });

  it('re-invites a pending entry on a role change, and updates a member in the service', async () => {
    signedIn();
    answers['relay:/v1/team/invitations'] = [200, {}];
    answers['/rest/v1/rpc/update_organisation_member_role'] = [204, undefined];
    await changeRole(teamRowEntry('viewer', 'inv-1'), 'operator');
    expect(callsTo('/update_organisation_member_role')).toHaveLength(0);
    expect(callsTo('/v1/team/invitations')[0].body).toEqual({ organisationId: 'org-1', email: 'viewer@example.org', role: 'operator' });
    expect(teamStore.getSnapshot().peopleLine?.text).toBe('viewer@example.org is now operator. The invitation email was resent.');

    await changeRole(teamRowEntry('viewer'), 'planner');
    expect(callsTo('/update_organisation_member_role')[0].body).toEqual({ target_organisation: 'org-1', target_user: 'user-viewer@example.org', next_role: 'planner' });
    expect(teamStore.getSnapshot().peopleLine).toEqual({ tone: 'success', text: 'viewer@example.org is now planner.' });

    answers['/rest/v1/rpc/update_organisation_member_role'] = [403, {}];
    await changeRole(teamRowEntry('viewer'), 'operator');
    expect(teamStore.getSnapshot().peopleLine).toEqual({ tone: 'danger', text: 'The role could not be changed.' });
  });

  it('removes with the entry\'s user and invitation ids and words the outcome', async () => {
    signedIn();
    answers['/rest/v1/rpc/remove_organisation_team_entry'] = [204, undefined];
    await removeEntry(teamRowEntry('viewer', 'inv-7'));
    expect(callsTo('/remove_organisation_team_entry')[0].body).toEqual({ target_organisation: 'org-1', target_user: null, target_invitation: 'inv-7' });
    expect(teamStore.getSnapshot().peopleLine?.text).toBe('Invitation cancelled.');
    answers['/rest/v1/rpc/remove_organisation_team_entry'] = [403, { message: 'You cannot remove this person.' }];
    await removeEntry(teamRowEntry('admin'));
    expect(teamStore.getSnapshot().peopleLine).toEqual({ tone: 'danger', text: 'You cannot remove this person.' });
  });

  it('loads the team and shows the service message or its own when loading fails', async () => {
    signedIn();
    answers['/rest/v1/rpc/list_organisation_team'] = [200, [teamRow('owner@example.org', 'owner'), teamRow('new@example.org', 'viewer', 'inv-1')]];
    await loadTeam();
    expect(teamStore.getSnapshot().entries.map((e) => e.status)).toEqual(['active', 'pending']);
    answers['/rest/v1/rpc/list_organisation_team'] = [403, { message: 'You do not have access to this workspace.' }];
    await loadTeam();
    expect(teamStore.getSnapshot().loadError).toBe('You do not have access to this workspace.');
    answers['/rest/v1/rpc/list_organisation_team'] = [500, null];
    await loadTeam();
    expect(teamStore.getSnapshot().loadError).toBe('The team could not be loaded.');
  });
});

describe('invitations', () => {
  it('accepting joins, switches to the joined organisation and reloads', async () => {
    signedIn({ organisationId: 'org-1', organisationName: 'Main hall', role: 'owner' });
    const reload = vi.spyOn(windowReload, 'reload').mockImplementation(() => {});
    answers['/rest/v1/rpc/accept_organisation_invitation'] = [200, 'org-2'];
    answers['/rest/v1/rpc/list_my_organisations'] = [
      200,
      [
        { organisation_id: 'org-1', organisation_name: 'Main hall', role: 'owner' },
        { organisation_id: 'org-2', organisation_name: 'Choir', role: 'planner' },
      ],
    ];
    expect(await acceptInvitation({ id: 'inv-1', organisationName: 'Choir', role: 'planner', expiresAt: '' })).toBe(true);
    expect(callsTo('/accept_organisation_invitation')[0].body).toEqual({ invitation_id: 'inv-1' });
    expect(readStoredSession()).toMatchObject({ organisationId: 'org-2', organisationName: 'Choir', role: 'planner' });
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('a refused acceptance shows its text and stays on this organisation', async () => {
    signedIn();
    const reload = vi.spyOn(windowReload, 'reload').mockImplementation(() => {});
    answers['/rest/v1/rpc/accept_organisation_invitation'] = [404, {}];
    expect(await acceptInvitation({ id: 'inv-1', organisationName: 'Choir', role: 'planner', expiresAt: '' })).toBe(false);
    expect(invitationsStore.getSnapshot().error).toBe('Invitation unavailable.');
    expect(readStoredSession()?.organisationId).toBe('org-1');
    expect(reload).not.toHaveBeenCalled();
  });

  it('loading says why it failed', async () => {
    await loadInvitations();
    expect(invitationsStore.getSnapshot().error).toBe('Sign in to view invitations.');
    signedIn();
    answers['/rest/v1/rpc/list_my_pending_invitations'] = [500, null];
    await loadInvitations();
    expect(invitationsStore.getSnapshot().error).toBe('Invitations could not be loaded or accepted. Check your connection and try again.');
    answers['/auth/v1/user'] = [503, null];
    await loadInvitations();
    expect(invitationsStore.getSnapshot().error).toBe('Cloud access unavailable.');
    answers['/auth/v1/user'] = [200, { id: 'user-owner', email: 'owner@example.org', user_metadata: {} }];
    answers['/rest/v1/rpc/list_my_pending_invitations'] = [200, [{ id: 'i1', organisation_name: 'Choir', role: 'viewer', expires_at: '2026-12-30T00:00:00Z' }]];
    await loadInvitations();
    expect(invitationsStore.getSnapshot()).toMatchObject({ error: null, busy: false, invitations: [{ id: 'i1', organisationName: 'Choir' }] });
  });
});

function teamRowEntry(role: TeamEntry['role'], invitationId = ''): TeamEntry {
  const email = `${role}@example.org`;
  return {
    userId: invitationId ? '' : `user-${email}`,
    email,
    role,
    status: invitationId ? 'pending' : 'active',
    invitationId,
    createdAt: '',
  };
}
