import { isApiError } from '@/core/api';

/** The service's message of a failure, else the given fallback. */
export function errorText(error: unknown, fallback: string): string {
  return isApiError(error) && error.message ? error.message : fallback;
}
