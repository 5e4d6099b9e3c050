// The request function of the screens: the headers and body of a call, the
// idempotency key, timeouts, the API error shape, forced logout when the token
// cannot be renewed, and hand-over of changes to the offline queue when the
// service cannot be reached. The transport sends the call.
import { toast } from 'sonner';
import { serviceBaseUrl, serviceUrl } from '@/core/config';
import { isOffline } from '@/core/connectivity/monitor';
import { clearStoredTokens } from '@/core/credentials';
import { queueStore } from '@/core/offline-queue/store';
import type { QueueMethod } from '@/core/offline-queue/types';
import { deliver, REFRESH_PATH } from '@/core/transport';
import { apiError, isApiError, serviceMessage, toApiError } from '@/core/transport/errors';
import { readJsonOrUndefined } from '@/core/transport/http';
import { pageActions } from './page';

export type HttpMethod = 'GET' | QueueMethod;

export interface RequestOptions {
  /** The body: form data is sent as it is, anything else as JSON (POST, PUT, PATCH only). */
  data?: unknown;
  contentType?: string;
  accept?: string;
  /** Never queue this change offline. */
  skipOfflineQueue?: boolean;
  offlineDescription?: string;
  /** Temporary id of the record this creation makes. */
  clientEntityId?: string;
  /** What the caller gets back, marked as queued, when the change is queued. */
  offlineResult?: object;
  /** A fixed queue entry id: the change replaces the entry of that id. */
  queueId?: string;
  mergeQueuedBody?: (queuedBody: unknown, newBody: unknown) => unknown;
  /** Headers sent as they are, over the ones the request sets. */
  headers?: Record<string, string>;
  timeoutMs?: number;
}

export type QueuedOfflineResult<T extends object = Record<string, unknown>> = T & { __queuedOffline: true };

export const LD_JSON = 'application/ld+json';
export const JSON_TYPE = 'application/json';
export const READ_TIMEOUT_MS = 25000;
export const MUTATION_TIMEOUT_MS = 20000;
export const UPLOAD_TIMEOUT_MS = 120000;

export const MESSAGES = {
  queuedOffline: 'Modification enregistrée hors-ligne',
  queuedAfterLoss: 'Connexion perdue. Modification enregistrée hors-ligne.',
  uploadOffline: 'Envoi de fichier impossible hors-ligne. Réessayez une fois la connexion rétablie.',
  uploadLost: "Connexion perdue pendant l'envoi du fichier. Réessayez une fois la connexion rétablie.",
  readOffline: 'Hors-ligne : données indisponibles.',
  connectionUnavailable: 'Connexion indisponible.',
} as const;

const MUTATING: ReadonlySet<string> = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);
const NO_LOGOUT_PATHS = ['/api/login', REFRESH_PATH];

/** "Creation - schools/42/students": the queue screen's label of a change. */
export function defaultOfflineDescription(method: string, url: string): string {
  const verb = method === 'POST' ? 'Creation' : method === 'PATCH' || method === 'PUT' ? 'Modification' : 'Suppression';
  let rest = url;
  const base = serviceBaseUrl();
  if (base && rest.startsWith(base)) rest = rest.slice(base.length);
  rest = rest.replace('/api/', '');
  return `${verb} - ${rest}`;
}

function acceptHeader(options: RequestOptions, contentType: string): string {
  if (options.accept === undefined) return LD_JSON;
  if (options.accept === '') return contentType === LD_JSON ? LD_JSON : JSON_TYPE;
  return options.accept;
}

function buildHeaders(options: RequestOptions, isUpload: boolean, idempotencyKey: string | null): Record<string, string> {
  const contentType = options.contentType ?? LD_JSON;
  const headers: Record<string, string> = { Accept: acceptHeader(options, contentType) };
  if (!isUpload) headers['Content-Type'] = contentType;
  if (idempotencyKey) headers['X-Idempotency-Key'] = idempotencyKey;
  return { ...headers, ...(options.headers ?? {}) };
}

/** The body: form data as it is; anything else, null included, as JSON (POST, PUT, PATCH only). */
function buildBody(method: HttpMethod, data: unknown, isUpload: boolean): BodyInit | undefined {
  if (method === 'GET' || method === 'DELETE') return undefined;
  if (isUpload) return data as FormData;
  // A change without data still sends "null": a body-less PATCH carries no
  // Content-Length, which some HTTP servers refuse.
  return JSON.stringify(data ?? null);
}

async function readSuccess(response: Response): Promise<unknown> {
  const type = response.headers.get('Content-Type') ?? '';
  if (type.includes('application/pdf') || type.includes('text/csv')) return response.blob();
  const text = await response.text();
  try {
    return JSON.parse(text);
  } catch (error) {
    throw apiError(error instanceof Error ? error.message : 'Réponse illisible', 500);
  }
}

/** Forced logout: tokens removed, page reloaded; the cache and the queue stay. */
function endSession(): void {
  clearStoredTokens();
  pageActions.reload();
}

async function queueChange(
  path: string,
  url: string,
  method: QueueMethod,
  options: RequestOptions,
  idempotencyKey: string,
  toastText: string,
): Promise<QueuedOfflineResult> {
  const description = options.offlineDescription || defaultOfflineDescription(method, url);
  const newBody = method === 'DELETE' ? undefined : (options.data ?? null);
  if (options.queueId) {
    const queued = await queueStore.get(options.queueId);
    const body =
      options.mergeQueuedBody && queued?.body !== undefined && newBody !== undefined
        ? options.mergeQueuedBody(queued.body, newBody)
        : newBody;
    await queueStore.upsert(options.queueId, {
      endpoint: path,
      method,
      body,
      clientEntityId: options.clientEntityId,
      meta: { description },
    });
  } else {
    await queueStore.enqueue({
      endpoint: path,
      method,
      body: newBody,
      idempotencyKey,
      clientEntityId: options.clientEntityId,
      meta: { description },
    });
  }
  toast.success(toastText, { icon: '📥', duration: 2500 });
  return { ...((options.offlineResult as object | undefined) ?? {}), __queuedOffline: true };
}

/**
 * Sends one call to the service. Resolves with the parsed JSON, a blob for
 * PDF and CSV, the queued-offline result, or nothing after a forced logout;
 * rejects with the API error.
 */
export async function request<T = unknown>(path: string, method: HttpMethod, options: RequestOptions = {}): Promise<T> {
  const url = serviceUrl(path);
  const mutating = MUTATING.has(method);
  const isUpload = typeof FormData !== 'undefined' && options.data instanceof FormData;
  const queueable = mutating && !options.skipOfflineQueue && !isUpload;
  const idempotencyKey = mutating && !isUpload ? crypto.randomUUID() : null;
  const timeoutMs = options.timeoutMs ?? (isUpload ? UPLOAD_TIMEOUT_MS : mutating ? MUTATION_TIMEOUT_MS : READ_TIMEOUT_MS);

  try {
    if (isOffline()) {
      if (isUpload) {
        toast.error(MESSAGES.uploadOffline);
        throw apiError(MESSAGES.uploadOffline, 0, true);
      }
      if (queueable) {
        return (await queueChange(path, url, method as QueueMethod, options, idempotencyKey!, MESSAGES.queuedOffline)) as T;
      }
      if (!mutating) throw apiError(MESSAGES.readOffline, 0, true);
      // An unqueued change is tried anyway and fails as a lost connection.
    }

    const delivery = await deliver({
      path: url,
      method,
      headers: buildHeaders(options, isUpload, idempotencyKey),
      body: buildBody(method, options.data, isUpload),
      timeoutMs,
      renewOn401: !NO_LOGOUT_PATHS.some((p) => url.includes(p)),
    });
    if (delivery.outcome === 'unreachable') {
      return (await handleLostConnection(path, url, method, options, queueable, isUpload, idempotencyKey)) as T;
    }
    if (delivery.outcome === 'unauthorized') {
      endSession();
      return undefined as T;
    }
    const { response } = delivery;
    if (response.ok) return (await readSuccess(response)) as T;
    throw apiError(serviceMessage(await readJsonOrUndefined(response)), response.status);
  } catch (error) {
    throw isApiError(error) ? error : toApiError(error);
  }
}

async function handleLostConnection(
  path: string,
  url: string,
  method: HttpMethod,
  options: RequestOptions,
  queueable: boolean,
  isUpload: boolean,
  idempotencyKey: string | null,
): Promise<unknown> {
  if (queueable) {
    // Same key as the lost attempt: if it did reach the service, the replay is applied once.
    return queueChange(path, url, method as QueueMethod, options, idempotencyKey!, MESSAGES.queuedAfterLoss);
  }
  if (isUpload) {
    toast.error(MESSAGES.uploadLost);
    throw apiError(MESSAGES.uploadLost, 0, true);
  }
  throw apiError(MESSAGES.connectionUnavailable, 0, true);
}

export const api = {
  get: <T = unknown>(path: string, options?: RequestOptions) => request<T>(path, 'GET', options),
  post: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) => request<T>(path, 'POST', { ...options, data }),
  put: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) => request<T>(path, 'PUT', { ...options, data }),
  patch: <T = unknown>(path: string, data?: unknown, options?: RequestOptions) => request<T>(path, 'PATCH', { ...options, data }),
  delete: <T = unknown>(path: string, options?: RequestOptions) => request<T>(path, 'DELETE', options),
};
