import { isApiError } from '@/core/api';

export const ASSESSMENT_ERROR = "Une erreur s'est produite";

/** The service's message of a failure, else the given fallback. */
export function errorText(error: unknown, fallback = ASSESSMENT_ERROR): string {
  return isApiError(error) && error.message ? error.message : fallback;
}
