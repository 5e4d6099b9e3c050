// The desktop shell's script bridge, as the client sees it. In an ordinary browser
// the bridge object is absent and every call here is skipped.

/** Update descriptor handed over by the shell's updater. */
export interface UpdateDescriptor {
  version: string;
  currentVersion: string;
  date: string;
  body: string;
  rawJson: unknown;
  rid: number;
}

/** Events of the download-and-install progress channel. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: undefined };

export interface ShellChannel<T> {
  onmessage: (message: T) => void;
}

/** The global object the shell puts into the page before the client starts. */
export interface ShellBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  Channel: new <T>(onmessage?: (message: T) => void) => ShellChannel<T>;
}

declare global {
  interface Window {
    __NORVANE_SHELL__?: ShellBridge;
  }
}

export function shellBridge(): ShellBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__NORVANE_SHELL__;
}

/** True inside the desktop program. */
export function isShellMode(): boolean {
  return shellBridge() !== undefined;
}

function requireBridge(): ShellBridge {
  const bridge = shellBridge();
  if (!bridge) throw new Error('Pont du programme de bureau absent');
  return bridge;
}

export function canSelfUpdate(): Promise<boolean> {
  return requireBridge().invoke<boolean>('can_self_update');
}

/** Nothing when no newer release is published. */
export async function checkUpdate(headers?: Array<[string, string]>): Promise<UpdateDescriptor | null> {
  const update = await requireBridge().invoke<UpdateDescriptor | null>('update_check', headers ? { headers } : {});
  return update ?? null;
}

/** Downloads, verifies and installs; events arrive in the shell's order. */
export function downloadAndInstall(rid: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const bridge = requireBridge();
  const channel = new bridge.Channel<DownloadEvent>(onEvent);
  return bridge.invoke<void>('update_download_and_install', { rid, onEvent: channel });
}

export function restartProgram(): Promise<void> {
  return requireBridge().invoke<void>('restart');
}

export function closeUpdate(rid: number): Promise<void> {
  return requireBridge().invoke<void>('update_close', { rid });
}
