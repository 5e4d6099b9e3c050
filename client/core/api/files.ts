// Files produced by the service (PDF and CSV): fetched through the API client,
// so they carry the bearer token and its renewal, then handed to the user
// through a temporary object link that is released after a minute.
//
// Two ways out:
// - `downloadFile` saves the file under a given name (an anchor with
//   `download`); the desktop program's web view stores it in the user's
//   downloads folder.
// - `openFileInNewWindow` shows the file in a window of its own (receipts). The
//   window is opened at once, while the click still counts as the user's
//   gesture, and is pointed at the file once it has arrived: both browsers and
//   the desktop program's web view refuse windows opened later on. When no
//   window can be opened the file is saved instead.
import { api, type RequestOptions } from './request';
import { apiError } from '@/core/transport/errors';

/** How long an object link stays valid after it was handed over. */
export const OBJECT_URL_LIFETIME_MS = 60_000;

export const PDF_TYPE = 'application/pdf';
export const CSV_TYPE = 'text/csv';

export const FILE_MESSAGES = {
  unexpected: 'Le fichier reçu est illisible.',
} as const;

export type FileQuery = Record<string, string | number | null | undefined>;

export interface FileRequest {
  /** Path under the service base URL, e.g. /api/schools/1/student-list/export. */
  path: string;
  /** Query parameters; empty, null and undefined ones are left out. */
  query?: FileQuery;
  /** The type asked for in the Accept header. */
  accept: string;
  /** Extra request options (headers, time-out). */
  options?: Omit<RequestOptions, 'accept'>;
}

/** The path with its query string; parameters without a value are left out. */
export function withQuery(path: string, query: FileQuery = {}): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value === undefined || value === null || value === '') continue;
    params.set(key, String(value));
  }
  const text = params.toString();
  return text ? `${path}${path.includes('?') ? '&' : '?'}${text}` : path;
}

/**
 * A file name part made from a display name: runs of white space become one
 * "-" and letters are lower-cased ("6e A  Bilingue" → "6e-a-bilingue");
 * characters that cannot stand in a file name are dropped. An empty result
 * gives the fallback.
 */
export function fileSlug(name: string | null | undefined, fallback: string): string {
  const slug = (name ?? '')
    .trim()
    .replace(/\s+/g, '-')
    // eslint-disable-next-line no-control-regex
    .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '')
    .toLowerCase();
  return slug === '' ? fallback : slug;
}

/** A blob, also one made by another realm's Blob class (a frame, the test runtime). */
function isBlob(value: unknown): value is Blob {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as Blob).size === 'number' &&
    typeof (value as Blob).arrayBuffer === 'function'
  );
}

/** Fetches a file through the API client; rejects with the API error. */
export async function fetchFile(request: FileRequest): Promise<Blob> {
  const body = await api.get<unknown>(withQuery(request.path, request.query), {
    ...(request.options ?? {}),
    accept: request.accept,
  });
  if (isBlob(body)) return body;
  // A JSON or empty answer where a file was expected (or a forced logout).
  throw apiError(FILE_MESSAGES.unexpected, 0);
}

/** Releases an object link once its reader has had time to load it. */
function releaseLater(url: string): void {
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}

/** Hands a blob to the user as a file of the given name. */
export function saveBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = fileName;
  anchor.rel = 'noopener';
  anchor.style.display = 'none';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  releaseLater(url);
}

/** Fetches a file and saves it under `fileName`. */
export async function downloadFile(request: FileRequest, fileName: string): Promise<void> {
  const blob = await fetchFile(request);
  saveBlob(blob, fileName);
}

/**
 * Fetches a file and shows it in a new window. Call it straight from the click
 * handler (before any await of the caller) so that the window may open.
 * `fileName` is used when no window can be opened and the file is saved instead.
 */
export async function openFileInNewWindow(request: FileRequest, fileName: string): Promise<void> {
  const target = window.open('', '_blank');
  let blob: Blob;
  try {
    blob = await fetchFile(request);
  } catch (error) {
    target?.close();
    throw error;
  }
  if (!target || target.closed) {
    saveBlob(blob, fileName);
    return;
  }
  const url = URL.createObjectURL(blob);
  target.location.href = url;
  releaseLater(url);
}
