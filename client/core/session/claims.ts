// Reading the claims of an access token (a JWT) without checking it: the
// service checks tokens; the client only needs the names and roles.

export interface TokenClaims {
  roles: string[];
  firstname?: string;
  lastname?: string;
  email?: string;
}

function base64UrlToBytes(part: string): Uint8Array {
  let base64 = part.replace(/-/g, '+').replace(/_/g, '/');
  while (base64.length % 4 !== 0) base64 += '=';
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const stringOrUndefined = (value: unknown) => (typeof value === 'string' ? value : undefined);

export function decodeTokenClaims(token: string | null | undefined): TokenClaims {
  try {
    const payload = String(token ?? '').split('.')[1];
    if (!payload) return { roles: [] };
    const json = new TextDecoder('utf-8', { fatal: true }).decode(base64UrlToBytes(payload));
    const claims = JSON.parse(json) as Record<string, unknown>;
    if (!claims || typeof claims !== 'object') return { roles: [] };
    const roles = Array.isArray(claims.roles) ? claims.roles.filter((r): r is string => typeof r === 'string') : [];
    return {
      roles,
      firstname: stringOrUndefined(claims.firstname),
      lastname: stringOrUndefined(claims.lastname),
      email: stringOrUndefined(claims.email),
    };
  } catch {
    return { roles: [] };
  }
}
