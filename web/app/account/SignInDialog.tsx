// "Connect your account": sign up or sign in to the account service, or go
// on without an account. Mounted once by the shell; opened through the
// account store.

import { useEffect, useState, type FormEvent } from 'react';
import {
  AccountError,
  accountStore,
  checkCredentials,
  closeSignInDialog,
  continueWithoutAccount,
  enterAccount,
  isValidEmail,
  normaliseEmail,
  prepareForSignIn,
  PRIVACY_VERSION,
  privacyAddress,
  requestPasswordRecovery,
  signIn,
  signUp,
  TERMS_VERSION,
  termsAddress,
} from '../../stores/account';
import { useStore } from '../../stores/createStore';
import { Button, cx, Dialog, Field, Notice, SegmentedControl, TextInput } from '../../ui';

type Tab = 'signup' | 'signin';

const errorText = (error: unknown, fallback: string) => (error instanceof AccountError && error.message ? error.message : fallback);

export function SignInDialog() {
  const { dialogOpen, session } = useStore(accountStore);
  if (!dialogOpen) return null;
  return <SignInForm remembered={session !== null} rememberedEmail={session?.email ?? ''} />;
}

function SignInForm({ remembered, rememberedEmail }: { remembered: boolean; rememberedEmail: string }) {
  const [tab, setTab] = useState<Tab>(remembered ? 'signin' : 'signup');
  const [email, setEmail] = useState(rememberedEmail);
  const [password, setPassword] = useState('');
  const [consented, setConsented] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    setError(null);
    setNotice(null);
  }, [tab]);

  const signingUp = tab === 'signup';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const check = checkCredentials(email, password, signingUp, consented);
    setNotice(null);
    if (check.error) {
      setError(check.error);
      return;
    }
    setError(null);
    setBusy(true);
    prepareForSignIn();
    try {
      if (signingUp) {
        const result = await signUp({ email: check.email, password });
        if (result.session) {
          setPassword('');
          enterAccount(result.session);
        } else {
          setNotice(`Check ${check.email} to confirm your email, then return here and sign in.`);
        }
      } else {
        const session = await signIn(check.email, password);
        setPassword('');
        enterAccount(session);
      }
    } catch (failure) {
      setError(errorText(failure, 'Account access is unavailable.'));
    } finally {
      setBusy(false);
    }
  };

  const forgotPassword = async () => {
    setNotice(null);
    if (!isValidEmail(email)) {
      setError('Enter your email first.');
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await requestPasswordRecovery(normaliseEmail(email));
      setNotice('Password reset instructions have been sent. Check your email.');
    } catch (failure) {
      setError(errorText(failure, 'Password recovery is unavailable.'));
    } finally {
      setBusy(false);
    }
  };

  const withoutAccount = () => {
    continueWithoutAccount();
    closeSignInDialog();
  };

  return (
    <Dialog
      open
      size="sm"
      title="Connect your account"
      onDismiss={busy ? undefined : closeSignInDialog}
      closeOnOutsideClick={false}
    >
      <div className="space-y-4">
        <div className="text-center">
          <p className="text-xs font-semibold uppercase tracking-wider text-fg-subtle">Tavrelin</p>
          <h3 className="mt-1 text-xl font-semibold text-fg">Welcome</h3>
        </div>
        <SegmentedControl
          label="Account access"
          value={tab}
          onChange={(next) => setTab(next)}
          options={[
            { value: 'signup', label: 'Sign up' },
            { value: 'signin', label: 'Sign in' },
          ]}
        />
        <p className="text-sm text-fg-muted">
          {signingUp
            ? 'Create an account for cloud features. Your personal workspace is created automatically.'
            : 'Return to an existing Tavrelin account.'}
        </p>
        <p className="text-[13px] text-fg-muted">Invited to a team? Use the email that received the invitation, then accept it in Settings.</p>
        <form className="space-y-4" onSubmit={submit} noValidate>
          <Field label="Email">
            <TextInput type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} disabled={busy} />
          </Field>
          <Field label="Password" hint="At least 8 characters.">
            <TextInput
              type="password"
              autoComplete={signingUp ? 'new-password' : 'current-password'}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              disabled={busy}
            />
          </Field>
          {signingUp && (
            <label className="flex items-start gap-2 text-[13px] text-fg-muted">
              <input
                type="checkbox"
                className="mt-0.5 h-4 w-4 accent-current"
                checked={consented}
                onChange={(e) => setConsented(e.target.checked)}
                disabled={busy}
              />
              <span>
                I accept the{' '}
                <a className="text-accent-text underline" href={termsAddress()} target="_blank" rel="noreferrer noopener">
                  Terms
                </a>{' '}
                <span className="whitespace-nowrap">(version {TERMS_VERSION})</span> and the{' '}
                <a className="text-accent-text underline" href={privacyAddress()} target="_blank" rel="noreferrer noopener">
                  Privacy Notice
                </a>{' '}
                <span className="whitespace-nowrap">(version {PRIVACY_VERSION})</span>.
              </span>
            </label>
          )}
          {error && <Notice tone="danger">{error}</Notice>}
          {notice && <Notice tone="success">{notice}</Notice>}
          <Button type="submit" variant="primary" className="w-full" disabled={busy}>
            {busy ? 'Please wait…' : signingUp ? 'Create account' : 'Sign in'}
          </Button>
        </form>
        <div className={cx('flex flex-wrap items-center gap-2', signingUp ? 'justify-center' : 'justify-between')}>
          {!signingUp && (
            <Button variant="ghost" size="sm" onClick={forgotPassword} disabled={busy}>
              Forgot password?
            </Button>
          )}
          <Button variant="ghost" size="sm" onClick={withoutAccount} disabled={busy}>
            Continue without an account
          </Button>
        </div>
        <p className="text-center text-xs text-fg-subtle">
          All local tools work without an account. Sign in for cloud sync, internet displays and teams.
        </p>
      </div>
    </Dialog>
  );
}
