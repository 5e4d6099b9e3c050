import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, makeUpdate, removeFakeShell } from '@/test/fake-shell';
import { checkForUpdate, installUpdate } from './update-check';

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
});

describe('checkForUpdate', () => {
  it('does nothing outside the desktop program', async () => {
    expect(await checkForUpdate()).toBeNull();
  });

  it.each([
    { name: 'no newer release', options: { update: null }, expected: null, logged: null },
    { name: 'offer, installable', options: {}, expected: { update: makeUpdate(), canInstall: true }, logged: null },
    {
      name: 'offer, system package',
      options: { canSelfUpdate: false },
      expected: { update: makeUpdate(), canInstall: false },
      logged: null,
    },
    {
      name: 'install mode unknown counts as installable',
      options: { canSelfUpdate: new Error('boom') },
      expected: { update: makeUpdate(), canInstall: true },
      logged: "Impossible de déterminer le mode d'installation :",
    },
    {
      name: 'failed check gives nothing',
      options: { checkError: new Error('offline') },
      expected: null,
      logged: 'Erreur lors de la vérification des mises à jour :',
    },
  ])('$name', async ({ options, expected, logged }) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    installFakeShell(options);
    expect(await checkForUpdate()).toEqual(expected);
    if (logged) expect(errors).toHaveBeenCalledWith(logged, expect.any(Error));
    else expect(errors).not.toHaveBeenCalled();
  });

  it('asks can_self_update only when a release is offered', async () => {
    const shell = installFakeShell({ update: null });
    await checkForUpdate();
    expect(shell.invoke.mock.calls.map((c) => c[0])).toEqual(['update_check']);
  });
});

describe('installUpdate', () => {
  it('reports progress, then restarts once the install is done', async () => {
    const shell = installFakeShell();
    const reports: Array<[number, number]> = [];
    const done = installUpdate(makeUpdate(), (r) => reports.push([r.downloaded, r.total]));
    await vi.waitFor(() => expect(shell.channel()).toBeDefined());
    expect(shell.invoke).toHaveBeenCalledWith('update_download_and_install', expect.objectContaining({ rid: 5 }));
    shell.channel()!.onmessage({ event: 'Started', data: { contentLength: 3 } });
    shell.channel()!.onmessage({ event: 'Progress', data: { chunkLength: 3 } });
    shell.channel()!.onmessage({ event: 'Finished' });
    expect(shell.invoke).not.toHaveBeenCalledWith('restart');
    shell.finishInstall();
    await done;
    expect(reports).toEqual([
      [0, 3],
      [3, 3],
      [3, 3],
    ]);
    expect(shell.invoke).toHaveBeenLastCalledWith('restart');
  });

  it('does not restart when the install fails', async () => {
    const shell = installFakeShell();
    const done = installUpdate(makeUpdate(), () => undefined);
    await vi.waitFor(() => expect(shell.channel()).toBeDefined());
    shell.finishInstall(new Error('signature does not verify'));
    await expect(done).rejects.toThrow('signature does not verify');
    expect(shell.invoke).not.toHaveBeenCalledWith('restart');
  });
});
