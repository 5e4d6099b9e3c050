// The installable web app in a real browser, served by the real service: the
// manifest and icons, a service worker that opens the client offline after a
// first visit, and that never answers the API (or the service's own pages).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoEmail, signIn, startServedPage } from '../lib/harness.mjs';

const OFFLINE_BANNER = 'Vous êtes hors-ligne. Les modifications sont enregistrées et seront synchronisées automatiquement.';

let stack;
let service;
let page;

before(async () => {
  stack = await startServedPage();
  ({ service, page } = stack);
});

after(async () => {
  await stack?.close();
});

test('publishes the manifest and its icons', async () => {
  const res = await fetch(`${service.url}/manifest.webmanifest`);
  assert.equal(res.status, 200);
  const manifest = await res.json();
  assert.deepEqual(
    { ...manifest, icons: undefined },
    {
      name: 'Norvane - Gestion Scolaire',
      short_name: 'Norvane',
      description: 'Application de gestion scolaire Norvane',
      start_url: '/',
      scope: '/',
      display: 'standalone',
      background_color: '#ffffff',
      theme_color: '#003466',
      lang: 'fr',
      icons: undefined,
    },
  );
  assert.deepEqual(
    manifest.icons.map((i) => [i.src, i.sizes, i.type, i.purpose]),
    [
      ['/favicons/web-app-manifest-192x192.png', '192x192', 'image/png', 'maskable'],
      ['/favicons/web-app-manifest-512x512.png', '512x512', 'image/png', 'maskable'],
    ],
  );
  for (const icon of [...manifest.icons.map((i) => i.src), '/favicons/favicon.svg', '/favicons/favicon-96x96.png',
    '/favicons/favicon.ico', '/favicons/apple-touch-icon.png']) {
    const r = await fetch(service.url + icon);
    assert.equal(r.status, 200, icon);
    assert.ok((await r.arrayBuffer()).byteLength > 100, `${icon} is a real image`);
  }
});

test('a first visit installs the service worker, which takes control at once', async () => {
  await page.goto(`${service.url}/`);
  await page.waitForFunction(() => navigator.serviceWorker?.controller != null, null, { timeout: 30000 });
  const registration = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    return { scope: reg.scope, script: reg.active?.scriptURL };
  });
  assert.equal(registration.scope, `${service.url}/`);
  assert.equal(registration.script, `${service.url}/sw.js`);
  // Every file of the build is stored at installation.
  const stored = await page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      for (const req of await (await caches.open(name)).keys()) urls.push(new URL(req.url).pathname);
    }
    return urls;
  });
  for (const path of ['/index.html', '/registerSW.js', '/manifest.webmanifest', '/favicons/favicon.svg']) {
    assert.ok(stored.includes(path), `${path} is precached`);
  }
  assert.ok(stored.some((p) => /^\/assets\/index-.*\.js$/.test(p)), 'the main chunk is precached');
  assert.ok(!stored.some((p) => p.startsWith('/api')), 'nothing of the API is stored');
});

test('/api/health never comes from the service worker', async () => {
  const seen = page.waitForResponse((r) => r.url().endsWith('/api/health'));
  await page.evaluate((url) => fetch(`${url}/api/health`).then((r) => r.status), service.url);
  const response = await seen;
  assert.equal(response.status(), 200);
  assert.equal(response.fromServiceWorker(), false);
  const navigation = await page.goto(`${service.url}/api/health`);
  assert.equal(navigation.fromServiceWorker(), false);
  assert.deepEqual(await navigation.json(), { status: 'ok' });
});

test('with the service stopped after a visit, the app opens offline with its offline banner', async () => {
  await signIn(page, service.url, demoEmail('directeur'));
  await page.waitForURL(/\/dashboard/, { timeout: 30000 });
  await page.goto(`${service.url}/notifications`);
  await page.waitForLoadState('networkidle');
  assert.equal(await page.getByText(OFFLINE_BANNER).count(), 0, 'no banner while the service answers');

  await service.stop();

  // A screen address opens from the stored entry document, which loads the stored chunks.
  const navigation = await page.goto(`${service.url}/inscriptions`);
  assert.ok(navigation.fromServiceWorker(), 'the entry document comes from the service worker');
  assert.match(await navigation.text(), /<div id="root"[ >]/);
  await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => /\/assets\/index-.*\.js$/.test(e.name)));
  assert.equal(new URL(page.url()).pathname, '/inscriptions');

  const screen = await page.goto(`${service.url}/notifications`);
  assert.ok(screen.fromServiceWorker());
  await page.getByText(OFFLINE_BANNER).waitFor({ timeout: 30000 });

  // The API, and the service's own pages, are not answered from the store.
  const health = await page.evaluate((url) => fetch(`${url}/api/health`).then(() => 'answered', () => 'failed'), service.url);
  assert.equal(health, 'failed');
  for (const path of ['/api/health', '/telechargements', '/releases/latest.json']) {
    await assert.rejects(page.goto(`${service.url}${path}`), /ERR_CONNECTION_REFUSED|ERR_FAILED/, path);
  }
});
