// The service's releases: the manifest running programs poll, the release files
// and the download page, against the real service.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startService } from './desktop-harness.mjs';

let service;
let releases;
before(async () => {
  service = await startService();
  releases = join(service.dataDir, 'releases');
});
after(() => service?.stop());

const get = (path) => fetch(service.url + path);

test('answers 204 with no body while no release is published', async () => {
  const res = await get('/releases/latest.json');
  assert.equal(res.status, 204);
  assert.equal(await res.text(), '');
  const page = await get('/telechargements');
  assert.equal(page.status, 200);
  assert.match(await page.text(), /Aucune version n'est publiée pour le moment\./);
});

test('publishes the manifest, the files and the download page', async () => {
  mkdirSync(releases, { recursive: true });
  const manifest = {
    version: '0.3.0',
    notes: 'Corrections <urgentes>',
    pub_date: '2025-03-01T08:00:00Z',
    platforms: {
      'linux-x86_64-deb': { url: '/releases/norvane-desktop_0.3.0_amd64.deb', signature: 'c2ln' },
      'linux-x86_64': { url: '/releases/norvane-desktop-0.3.0-linux-x86_64', signature: 'c2ln' },
    },
    packages: [{ label: 'Serveur Norvane (.deb)', url: '/releases/norvane-server_0.3.0_amd64.deb' }],
  };
  writeFileSync(join(releases, 'latest.json'), JSON.stringify(manifest));
  writeFileSync(join(releases, 'norvane-desktop-0.3.0-linux-x86_64'), 'binary bytes');
  writeFileSync(join(releases, 'norvane-desktop-0.3.0-linux-x86_64.minisig'), 'untrusted comment: x\n');

  const res = await get('/releases/latest.json');
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /application\/json/);
  assert.deepEqual(await res.json(), manifest);

  const file = await get('/releases/norvane-desktop-0.3.0-linux-x86_64');
  assert.equal(file.status, 200);
  assert.equal(file.headers.get('content-type'), 'application/octet-stream');
  assert.match(file.headers.get('content-disposition'), /attachment/);
  assert.equal(await file.text(), 'binary bytes');
  assert.match((await get('/releases/norvane-desktop-0.3.0-linux-x86_64.minisig')).headers.get('content-type'), /text\/plain/);

  const page = await (await get('/telechargements')).text();
  assert.match(page, /<html lang="fr">/);
  assert.match(page, /Version 0\.3\.0/);
  assert.match(page, /Publiée le 01\/03\/2025/);
  assert.match(page, /Corrections &lt;urgentes&gt;/, 'notes are escaped');
  const order = ['Linux (x86-64) : programme autonome', 'Debian / Ubuntu (.deb)', 'Serveur Norvane (.deb)'];
  const positions = order.map((label) => page.indexOf(label));
  assert.ok(positions.every((p) => p > 0), 'every package is listed');
  assert.deepEqual([...positions].sort((a, b) => a - b), positions, 'self-contained program first');
  assert.match(page, /href="\/releases\/norvane-desktop-0\.3\.0-linux-x86_64"/);
  assert.match(page, /href="\/releases\/norvane-desktop-0\.3\.0-linux-x86_64\.minisig"/);
});

test('serves nothing outside the releases folder', async () => {
  writeFileSync(join(service.dataDir, 'secret.txt'), 'do not serve');
  for (const path of [
    '/releases/..%2Fsecret.txt',
    '/releases/%2e%2e%2fsecret.txt',
    '/releases/.hidden',
    '/releases/missing-file',
  ]) {
    const res = await get(path);
    const body = await res.text();
    assert.ok(!body.includes('do not serve'), `${path} must not reach the data directory`);
    // Either refused, or not a release route at all (the service's page for unknown paths).
    assert.ok(res.status !== 200 || !/octet-stream/.test(res.headers.get('content-type')), `${path} served a file`);
  }
});

test('an unreadable manifest is an error, not "no release"', async () => {
  writeFileSync(join(releases, 'latest.json'), '{ not json');
  assert.equal((await get('/releases/latest.json')).status, 500);
  rmSync(join(releases, 'latest.json'));
  assert.equal((await get('/releases/latest.json')).status, 204);
});
