/** The one shape every failure of the API client takes. */
export interface ApiError {
  message: string;
  /** HTTP status; 0 when no answer came, 500 when the client itself failed. */
  status: number;
  /** Present (true) only when the failure is due to connectivity. */
  offline?: true;
}

export const DEFAULT_ERROR_MESSAGE = 'Une erreur est survenue';

export function isApiError(value: unknown): value is ApiError {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as ApiError).message === 'string' &&
    typeof (value as ApiError).status === 'number'
  );
}

export function apiError(message: string, status: number, offline = false): ApiError {
  return offline ? { message, status, offline: true } : { message, status };
}

/** The service's text of a refusal: `message`, else `error`, else `detail`. */
export function serviceMessage(body: unknown, fallback = DEFAULT_ERROR_MESSAGE): string {
  if (body && typeof body === 'object') {
    for (const field of ['message', 'error', 'detail'] as const) {
      const value = (body as Record<string, unknown>)[field];
      if (typeof value === 'string' && value !== '') return value;
    }
  }
  return fallback;
}

/** Turns anything thrown into the API error shape. */
export function toApiError(error: unknown): ApiError {
  if (isApiError(error)) return error;
  const message = error instanceof Error && error.message ? error.message : DEFAULT_ERROR_MESSAGE;
  return apiError(message, 500);
}
