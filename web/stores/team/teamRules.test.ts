import { describe, expect, it } from 'vitest';
import type { OrganisationRole } from '../account/sessionRecord';
import {
  canManageEntry,
  entryDetail,
  expiryDate,
  offeredRoles,
  parsePendingInvitations,
  parseTeam,
  removeButtonLabel,
  removedText,
  removeQuestion,
  roleChangedText,
  type TeamEntry,
} from './teamRules';

const member = (role: OrganisationRole, userId = `user-${role}`, email = `${role}@example.org`): TeamEntry => ({
  userId,
  email,
  role,
  status: 'active',
  invitationId: '',
  createdAt: '',
});
const pending = (role: OrganisationRole, email = `new-${role}@example.org`): TeamEntry => ({
  userId: '',
  email,
  role,
  status: 'pending',
  invitationId: `inv-${role}`,
  createdAt: '',
});

describe('team rules', () => {
  it('decides which rows a viewer may manage', () => {
    const cases: [OrganisationRole, TeamEntry, boolean][] = [
      ['owner', member('admin'), true],
      ['owner', member('viewer'), true],
      ['owner', pending('admin'), true],
      ['owner', member('owner', 'user-other-owner'), false],
      ['admin', member('planner'), true],
      ['admin', pending('operator'), true],
      ['admin', member('admin', 'user-other-admin'), false],
      ['admin', pending('admin'), false],
      ['admin', member('owner'), false],
      ['planner', member('viewer'), false],
      ['operator', pending('viewer'), false],
      ['viewer', member('operator'), false],
    ];
    for (const [role, entry, expected] of cases) {
      expect(canManageEntry(entry, { userId: 'me', email: 'me@example.org', role }), `${role} → ${entry.role} ${entry.status}`).toBe(expected);
    }
  });

  it('never lets a viewer manage their own row, by id or by e-mail when the id is unknown', () => {
    expect(canManageEntry(member('admin', 'me'), { userId: 'me', email: 'x@example.org', role: 'owner' })).toBe(false);
    expect(canManageEntry(member('planner', 'u2', 'Me@Example.org'), { email: 'me@example.org', role: 'owner' })).toBe(false);
    // A pending invitation to the viewer's own address is still theirs to cancel.
    expect(canManageEntry(pending('viewer', 'me@example.org'), { userId: 'me', email: 'me@example.org', role: 'admin' })).toBe(true);
  });

  it('offers admin only to owners and owner to nobody', () => {
    expect(offeredRoles('owner')).toEqual(['admin', 'planner', 'operator', 'viewer']);
    expect(offeredRoles('admin')).toEqual(['planner', 'operator', 'viewer']);
    for (const role of ['planner', 'operator', 'viewer', undefined] as const) expect(offeredRoles(role)).toEqual([]);
  });

  it('words role changes, removals and row details for members and invitations', () => {
    expect(roleChangedText(member('viewer', 'u', 'a@example.org'), 'planner')).toBe('a@example.org is now planner.');
    expect(roleChangedText(pending('viewer', 'b@example.org'), 'admin')).toBe('b@example.org is now admin. The invitation email was resent.');
    expect(removeQuestion(member('viewer'))).toBe('Are you sure you want to remove this person?');
    expect(removeQuestion(pending('viewer'))).toBe('Are you sure you want to cancel this invitation?');
    expect(removedText(member('viewer'))).toBe('Team access removed.');
    expect(removedText(pending('viewer'))).toBe('Invitation cancelled.');
    expect(removeButtonLabel(member('viewer', 'u', 'a@example.org'))).toBe('Remove a@example.org');
    expect(removeButtonLabel(pending('viewer', 'b@example.org'))).toBe('Cancel invitation for b@example.org');
    expect(entryDetail(member('operator'))).toBe('Runs live events and collaboration rooms.');
    expect(entryDetail(pending('operator'))).toBe('Invitation pending');
  });

  it('reads team rows and invitations, dropping rows it cannot use', () => {
    const team = parseTeam([
      { user_id: 'u1', email: ' a@example.org ', role: 'owner', status: 'active', invitation_id: null, created_at: '2026-12-01T10:00:00.000Z' },
      { user_id: null, email: 'b@example.org', role: 'viewer', status: 'pending', invitation_id: 'i1', created_at: '' },
      { user_id: 'u3', email: 'c@example.org', role: 'superuser' },
      { user_id: 'u4', email: '', role: 'viewer' },
      'nonsense',
    ]);
    expect(team.map((e) => [e.email, e.role, e.status, e.userId, e.invitationId])).toEqual([
      ['a@example.org', 'owner', 'active', 'u1', ''],
      ['b@example.org', 'viewer', 'pending', '', 'i1'],
    ]);
    expect(parseTeam({ message: 'no' })).toEqual([]);
    const invitations = parsePendingInvitations([
      { id: 'i1', organisation_name: ' Choir ', role: 'planner', expires_at: '2026-12-30T12:00:00.000Z' },
      { id: '', organisation_name: 'x', role: 'viewer' },
    ]);
    expect(invitations).toEqual([{ id: 'i1', organisationName: 'Choir', role: 'planner', expiresAt: '2026-12-30T12:00:00.000Z' }]);
    expect(expiryDate('2026-12-30T12:00:00.000Z')).toBe('30 Dec 2026');
    expect(expiryDate('')).toBe('');
  });
});
