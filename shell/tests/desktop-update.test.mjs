// End-to-end self-update under Xvfb, against the real service: a running program
// finds a newer signed build, downloads and verifies it, replaces its own file and
// restarts as the new version; a tampered build, or a signed older build offered
// as the newer version, is refused and nothing changes.
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync, readFileSync, readlinkSync, mkdirSync, writeFileSync, appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { env, launchDesktop, sha256, signRelease, startService, versionOf } from './desktop-harness.mjs';

// Drives the bridge as the update notice does: check, download and install with a
// progress channel, then restart.
const updater = String.raw`
(() => {
  const log = (...parts) => console.log('NV-' + parts.join(' '));
  const shell = window.__NORVANE_SHELL__;
  shell.invoke('update_check').then(async (update) => {
    if (!update) { log('NO-UPDATE'); return; }
    log('OFFER', update.version, update.currentVersion);
    const channel = new shell.Channel((event) => log('EVENT', JSON.stringify(event)));
    try {
      await shell.invoke('update_download_and_install', { rid: update.rid, onEvent: channel });
    } catch (error) {
      log('INSTALL-ERROR', error.message);
      return;
    }
    log('INSTALLED');
    await shell.invoke('restart');
  }, (error) => log('CHECK-ERROR', error.message));
})();
`;

const platformKey = process.arch === 'arm64' ? 'linux-aarch64' : 'linux-x86_64';
let cleanups = [];
afterEach(async () => {
  for (const c of cleanups.reverse()) await c();
  cleanups = [];
});

/**
 * A service whose releases folder publishes the next version, signed with the test key.
 * `relabel` publishes the running version's build instead, signed as what it is, and
 * then rewrites the manifest to offer it as the next version.
 */
async function publishNextVersion({ tamper = false, relabel = false }) {
  const service = await startService();
  cleanups.push(() => service.stop());
  const releases = join(service.dataDir, 'releases');
  mkdirSync(releases, { recursive: true });
  const version = relabel ? env.currentVersion : env.nextVersion;
  const file = `norvane-desktop-${version}-${platformKey}`;
  const manifestFile = join(releases, 'latest.json');
  copyFileSync(relabel ? env.desktop : env.desktopNext, join(releases, file));
  writeFileSync(manifestFile, JSON.stringify({
    version,
    notes: 'Corrections',
    pub_date: '2025-03-01T08:00:00Z',
    platforms: { [platformKey]: { url: `${service.url}/releases/${file}`, signature: '' } },
  }));
  signRelease(releases);
  if (tamper) appendFileSync(join(releases, file), Buffer.from([0]));
  if (relabel) {
    const manifest = JSON.parse(readFileSync(manifestFile, 'utf8'));
    writeFileSync(manifestFile, JSON.stringify({ ...manifest, version: env.nextVersion }));
  }
  return { service, published: join(releases, file) };
}

function events(desktop) {
  return desktop.out.matching(/NV-EVENT (.*)/).map((e) => JSON.parse(e.match[1]));
}

test('downloads a signed newer build, replaces itself and restarts as the new version', async () => {
  const { service, published } = await publishNextVersion({ tamper: false });
  const desktop = launchDesktop({ binary: env.desktop, serviceUrl: service.url, testScript: updater });
  cleanups.push(() => desktop.stop());
  const pid = desktop.proc.pid;
  assert.equal(versionOf(desktop.program), `norvane-desktop ${env.currentVersion}`);

  const offer = await desktop.out.waitFor(/NV-OFFER (\S+) (\S+)/, 60000, 'the offer');
  assert.deepEqual([offer.match[1], offer.match[2]], [env.nextVersion, env.currentVersion]);
  await desktop.out.waitFor(/NV-INSTALLED/, 60000, 'the installation');

  const seen = events(desktop);
  const size = (await import('node:fs')).statSync(published).size;
  assert.deepEqual(seen[0], { event: 'Started', data: { contentLength: size } });
  assert.deepEqual(seen[seen.length - 1], { event: 'Finished' });
  const progress = seen.slice(1, -1);
  assert.ok(progress.every((e) => e.event === 'Progress'), 'Progress events between Started and Finished');
  assert.equal(progress.reduce((n, e) => n + e.data.chunkLength, 0), size, 'chunks add up to the file');

  // The restarted program runs the same script and finds nothing newer than itself.
  await desktop.out.waitFor(/NV-NO-UPDATE/, 60000, 'the restarted program');
  assert.equal(desktop.proc.pid, pid, 'restarted in place');
  assert.equal(desktop.proc.exitCode, null);
  assert.equal(sha256(desktop.program), sha256(published), 'the program file is the new build');
  assert.equal(versionOf(desktop.program), `norvane-desktop ${env.nextVersion}`);
  assert.equal(readlinkSync(`/proc/${pid}/exe`), desktop.program, 'the running process is the new file');
  assert.deepEqual(readdirSync(desktop.installDir), ['norvane-desktop'], 'no temporary file is left');
  assert.equal(service.log.matching(/GET \/releases\/norvane-desktop-\S+ 200/).length, 1);
});

test('a tampered build is refused and nothing is replaced', async () => {
  const { service } = await publishNextVersion({ tamper: true });
  const desktop = launchDesktop({ binary: env.desktop, serviceUrl: service.url, testScript: updater });
  cleanups.push(() => desktop.stop());
  const before = sha256(desktop.program);

  await desktop.out.waitFor(/NV-OFFER/, 60000, 'the offer');
  const failure = await desktop.out.waitFor(/NV-INSTALL-ERROR (.*)/, 60000, 'the refusal');
  assert.match(failure.match[1], /signature/);
  assert.equal(events(desktop).at(-1).event, 'Finished', 'the whole file was downloaded before the check');
  assert.equal(desktop.out.matching(/NV-INSTALLED/).length, 0);
  assert.equal(sha256(desktop.program), before, 'the program file is unchanged');
  assert.equal(versionOf(desktop.program), `norvane-desktop ${env.currentVersion}`);
  assert.deepEqual(readdirSync(desktop.installDir), ['norvane-desktop'], 'the download was removed');
  assert.equal(desktop.proc.exitCode, null, 'the program keeps running');
});

test('a signed older build offered as the newer version is refused and nothing is replaced', async () => {
  const { service } = await publishNextVersion({ relabel: true });
  const desktop = launchDesktop({ binary: env.desktop, serviceUrl: service.url, testScript: updater });
  cleanups.push(() => desktop.stop());
  const before = sha256(desktop.program);

  const offer = await desktop.out.waitFor(/NV-OFFER (\S+)/, 60000, 'the offer');
  assert.equal(offer.match[1], env.nextVersion);
  const failure = await desktop.out.waitFor(/NV-INSTALL-ERROR (.*)/, 60000, 'the refusal');
  assert.match(failure.match[1], new RegExp(`signed for version ${env.currentVersion.replaceAll('.', '\\.')}\\b`));
  assert.equal(desktop.out.matching(/NV-INSTALLED/).length, 0);
  assert.equal(sha256(desktop.program), before, 'the program file is unchanged');
  assert.deepEqual(readdirSync(desktop.installDir), ['norvane-desktop'], 'the download was removed');
  assert.equal(desktop.proc.exitCode, null, 'the program keeps running');
});
