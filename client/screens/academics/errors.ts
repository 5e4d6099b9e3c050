import { isApiError } from '@/core/api';

export const CLASS_ERROR = "Une erreur s'est produite";

/** The service's message of a failure, else the class screens' fallback. */
export function errorText(error: unknown, fallback = CLASS_ERROR): string {
  return isApiError(error) && error.message ? error.message : fallback;
}
