// A stand-in for the desktop shell's bridge object, for unit tests.
import { vi } from 'vitest';
import type { DownloadEvent, ShellBridge, ShellChannel, UpdateDescriptor } from '@/core/web-app/shell-bridge';

export interface FakeShell {
  bridge: ShellBridge;
  invoke: ReturnType<typeof vi.fn>;
  /** The progress channel of the running download, if any. */
  channel(): ShellChannel<DownloadEvent> | undefined;
  /** Settles the running download-and-install. */
  finishInstall(error?: Error): void;
}

export function makeUpdate(version = '0.3.0'): UpdateDescriptor {
  return { version, currentVersion: '0.2.2', date: '2025-03-01', body: 'Notes', rawJson: { version }, rid: 5 };
}

export interface FakeShellOptions {
  update?: UpdateDescriptor | null;
  canSelfUpdate?: boolean | Error;
  checkError?: Error;
}

export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  let current: ShellChannel<DownloadEvent> | undefined;
  let settle: { resolve: () => void; reject: (e: Error) => void } | undefined;

  class Channel<T> implements ShellChannel<T> {
    constructor(public onmessage: (message: T) => void = () => undefined) {}
  }

  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    switch (command) {
      case 'update_check':
        if (options.checkError) throw options.checkError;
        return options.update === undefined ? makeUpdate() : options.update;
      case 'can_self_update':
        if (options.canSelfUpdate instanceof Error) throw options.canSelfUpdate;
        return options.canSelfUpdate ?? true;
      case 'update_download_and_install':
        current = args?.onEvent as ShellChannel<DownloadEvent>;
        return new Promise<void>((resolve, reject) => {
          settle = { resolve, reject };
        });
      case 'restart':
      case 'update_close':
        return null;
      default:
        throw new Error(`unknown command ${command}`);
    }
  });

  const bridge = { invoke, Channel } as unknown as ShellBridge;
  window.__NORVANE_SHELL__ = bridge;
  return {
    bridge,
    invoke,
    channel: () => current,
    finishInstall: (error?: Error) => (error ? settle?.reject(error) : settle?.resolve()),
  };
}

export function removeFakeShell(): void {
  delete window.__NORVANE_SHELL__;
}
