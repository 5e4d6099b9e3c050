export type { AuthUser } from '@/core/credentials';

/** Answer of POST /api/login and POST /api/password/reset. */
export interface LoginAnswer {
  token: string;
  refresh_token?: string;
  roles?: string[];
  user?: { firstname?: string; lastname?: string; email?: string };
  [field: string]: unknown;
}
