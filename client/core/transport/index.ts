export { deliver, type Delivery, type TransportCall } from './transport';
export { NetworkFailure, fetchWithTimeout, isNetworkFailure, readJsonOrUndefined } from './http';
export { refreshToken, refreshTokenOutcome, REFRESH_PATH, REFRESH_TIMEOUT_MS, type RefreshOutcome } from './refresh';
export { apiError, isApiError, serviceMessage, toApiError, DEFAULT_ERROR_MESSAGE, type ApiError } from './errors';
