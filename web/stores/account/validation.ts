// What the sign-in dialog checks before it calls the service.

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const normaliseEmail = (email: string) => email.trim().toLowerCase();
export const isValidEmail = (email: string) => EMAIL_SHAPE.test(normaliseEmail(email));
export const MIN_PASSWORD_LENGTH = 8;

export interface CredentialsCheck {
  email: string;
  error: string | null;
}

export function checkCredentials(email: string, password: string, signingUp: boolean, consented: boolean): CredentialsCheck {
  const normalised = normaliseEmail(email);
  if (!EMAIL_SHAPE.test(normalised)) return { email: normalised, error: 'Enter a valid email address.' };
  if (password.length < MIN_PASSWORD_LENGTH) return { email: normalised, error: 'Use at least 8 characters for your password.' };
  if (signingUp && !consented) return { email: normalised, error: 'Accept the Terms and Privacy Notice to continue.' };
  return { email: normalised, error: null };
}
