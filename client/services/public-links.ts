// The public addresses of a school, handed to parents and teacher candidates. The pages
// behind them are served by the service, so they start from the service's address (the
// page's own origin when the client is served by the service).
import { serviceOrigin } from '@/core/config';

export interface PublicLinks {
  registration: string;
  payment: string;
  recruitment: string;
}

/** Every address is empty while the school is unknown. */
export function publicLinks(schoolId: string | null | undefined, base: string = serviceOrigin()): PublicLinks {
  if (!schoolId) return { registration: '', payment: '', recruitment: '' };
  const id = encodeURIComponent(schoolId);
  return {
    registration: `${base}/inscription/${id}`,
    payment: `${base}/paiement-scolarite/${id}`,
    recruitment: `${base}/recrutement/${id}`,
  };
}
