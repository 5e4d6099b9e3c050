// Low-level fetch with a timeout, shared by the API client and the replay.

/** Raised when fetch itself failed: no answer, a timeout or an abort. */
export class NetworkFailure extends Error {
  constructor(message: string, readonly timedOut: boolean) {
    super(message);
    this.name = 'NetworkFailure';
  }
}

export async function fetchWithTimeout(url: string, init: RequestInit, timeoutMs: number): Promise<Response> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs);
  try {
    return await fetch(url, { ...init, signal: controller.signal });
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    throw new NetworkFailure(timedOut ? 'timeout' : message, timedOut);
  } finally {
    clearTimeout(timer);
  }
}

export function isNetworkFailure(error: unknown): error is NetworkFailure {
  return error instanceof NetworkFailure;
}

/** Reads a body as JSON; undefined when it is empty or not JSON. */
export async function readJsonOrUndefined(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text === '' ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}
