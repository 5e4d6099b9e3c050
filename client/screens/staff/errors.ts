import { DEFAULT_ERROR_MESSAGE, isApiError } from '@/core/api';

/** The service's message of a failure, else the screen's own text for it. */
export function errorText(error: unknown, fallback = DEFAULT_ERROR_MESSAGE): string {
  // The API client's generic text stands for "no message": the screen's says more.
  return isApiError(error) && error.message && error.message !== DEFAULT_ERROR_MESSAGE ? error.message : fallback;
}
