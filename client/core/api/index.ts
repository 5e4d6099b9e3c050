export { api, request, defaultOfflineDescription, MESSAGES, type HttpMethod, type QueuedOfflineResult, type RequestOptions } from './request';
export { refreshToken, REFRESH_PATH } from '@/core/transport/refresh';
export { isApiError, toApiError, DEFAULT_ERROR_MESSAGE, type ApiError } from '@/core/transport/errors';
