import { describe, expect, it } from 'vitest';
import { fieldMessages, forgotPasswordSchema, loginSchema, resetPasswordSchema } from './guest-forms';

const REQUIRED_ID = "L'e-mail ou le NPI est requis";
const BAD_ID = 'Entrez une adresse e-mail valide ou un NPI (10 chiffres)';

describe('identifier rule', () => {
  it.each([
    { identifier: '', message: REQUIRED_ID },
    { identifier: 'directeur@demo.norvane.test', message: undefined },
    { identifier: 'a.b+c@ecole.bj', message: undefined },
    { identifier: '1234567890', message: undefined },
    { identifier: '123456789', message: BAD_ID },
    { identifier: '12345678901', message: BAD_ID },
    { identifier: '12345 67890', message: BAD_ID },
    { identifier: 'directeur', message: BAD_ID },
    { identifier: 'directeur@demo', message: BAD_ID },
    { identifier: 'a@@demo.test', message: BAD_ID },
    { identifier: 'a b@demo.test', message: BAD_ID },
    { identifier: '@demo.test', message: BAD_ID },
  ])('"$identifier" → $message', ({ identifier, message }) => {
    expect(fieldMessages(forgotPasswordSchema, { identifier }).identifier).toBe(message);
    expect(fieldMessages(loginSchema, { identifier, password: 'secret123', rememberMe: true }).identifier).toBe(message);
  });
});

describe('log-in password rule', () => {
  it.each([
    { password: '', message: 'Le mot de passe est requis' },
    { password: '12345', message: 'Le mot de passe doit contenir au moins 6 caractères' },
    { password: '123456', message: undefined },
  ])('"$password" → $message', ({ password, message }) => {
    expect(fieldMessages(loginSchema, { identifier: 'a@b.bj', password, rememberMe: false }).password).toBe(message);
  });
});

describe('new password rules', () => {
  it.each([
    { password: '', confirmPassword: '', messages: { password: 'Le mot de passe doit contenir au moins 8 caractères', confirmPassword: 'Confirmez le mot de passe' } },
    { password: '1234567', confirmPassword: '1234567', messages: { password: 'Le mot de passe doit contenir au moins 8 caractères' } },
    { password: '12345678', confirmPassword: '', messages: { confirmPassword: 'Confirmez le mot de passe' } },
    { password: '12345678', confirmPassword: '12345679', messages: { confirmPassword: 'Les mots de passe ne correspondent pas' } },
    { password: '1234567', confirmPassword: '7654321', messages: { password: 'Le mot de passe doit contenir au moins 8 caractères', confirmPassword: 'Les mots de passe ne correspondent pas' } },
    { password: '12345678', confirmPassword: '12345678', messages: {} },
  ])('$password / $confirmPassword', ({ password, confirmPassword, messages }) => {
    expect(fieldMessages(resetPasswordSchema, { password, confirmPassword })).toEqual(messages);
  });
});
