// Field rules of the guest screens, with their exact messages.
import { z } from 'zod';

/** Text without spaces, one "@", and a dot in the domain part. */
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
/** A national identification number: exactly 10 digits. */
const NPI = /^\d{10}$/;

export function isEmailOrNpi(value: string): boolean {
  return EMAIL.test(value) || NPI.test(value);
}

/** A sample e-mail address followed by " ou NPI". */
export const IDENTIFIER_PLACEHOLDER = 'exemple@ecole.bj ou NPI';

export const identifierField = z
  .string()
  .min(1, "L'e-mail ou le NPI est requis")
  .refine(isEmailOrNpi, 'Entrez une adresse e-mail valide ou un NPI (10 chiffres)');

export const loginSchema = z.object({
  identifier: identifierField,
  password: z
    .string()
    .min(1, 'Le mot de passe est requis')
    .min(6, 'Le mot de passe doit contenir au moins 6 caractères'),
  rememberMe: z.boolean(),
});
export type LoginValues = z.infer<typeof loginSchema>;

export const forgotPasswordSchema = z.object({ identifier: identifierField });
export type ForgotPasswordValues = z.infer<typeof forgotPasswordSchema>;

export const resetPasswordSchema = z
  .object({
    password: z.string().min(8, 'Le mot de passe doit contenir au moins 8 caractères'),
    confirmPassword: z.string().min(1, 'Confirmez le mot de passe'),
  })
  .superRefine((values, context) => {
    if (values.confirmPassword !== '' && values.password !== values.confirmPassword) {
      context.addIssue({ code: 'custom', path: ['confirmPassword'], message: 'Les mots de passe ne correspondent pas' });
    }
  });
export type ResetPasswordValues = z.infer<typeof resetPasswordSchema>;

/** The first message of each field, as the forms show them. */
export function fieldMessages(schema: z.ZodType, values: unknown): Record<string, string> {
  const result = schema.safeParse(values);
  const messages: Record<string, string> = {};
  if (result.success) return messages;
  for (const issue of result.error.issues) {
    const field = issue.path.join('.');
    if (!(field in messages)) messages[field] = issue.message;
  }
  return messages;
}
