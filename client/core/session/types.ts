/** The signed-in user record kept under the storage key `auth`. */
export interface AuthUser {
  token: string;
  refresh_token?: string;
  roles: string[];
  firstname?: string;
  lastname?: string;
  email?: string;
}

/** Answer of POST /api/login and POST /api/password/reset. */
export interface LoginAnswer {
  token: string;
  refresh_token?: string;
  roles?: string[];
  user?: { firstname?: string; lastname?: string; email?: string };
  [field: string]: unknown;
}
