// The desktop program against the real service, under Xvfb: it serves the client
// from its own table, puts the configuration and the bridge into the page, applies
// its content security policy, and asks for /releases/latest.json about 3 s after
// the client starts.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { env, launchDesktop, startService } from './desktop-harness.mjs';

const probe = String.raw`
(() => {
  const log = (...parts) => console.log('NV-' + parts.join(' '));
  const config = window.__NORVANE_CONFIG__ || {};
  log('PAGE', location.href, config.serviceBaseUrl, typeof window.__NORVANE_SHELL__, innerWidth + 'x' + innerHeight);
  const root = document.getElementById('root');
  let rendered = false;
  const check = () => {
    // The entry document's own sign-in markup (data-prepainted) is not the client's render.
    if (rendered || !root || root.childElementCount === 0 || root.hasAttribute('data-prepainted')) return;
    rendered = true;
    log('RENDERED', location.pathname, sessionStorage.getItem('nv-reloaded') ? 'reloaded' : 'first');
    // Reload a screen address once: it must come back from the table's fallback.
    if (!sessionStorage.getItem('nv-reloaded')) {
      sessionStorage.setItem('nv-reloaded', '1');
      setTimeout(() => location.assign('/inscriptions'), 200);
    }
  };
  check();
  new MutationObserver(check).observe(root, { childList: true, subtree: true, attributes: true });
  if (sessionStorage.getItem('nv-reloaded')) return;
  window.__NORVANE_SHELL__.invoke('can_self_update').then((v) => log('CAN', v), (e) => log('CAN-ERROR', e.message));
  fetch(config.serviceBaseUrl + '/api/health').then((r) => r.json())
    .then((j) => log('HEALTH', j.status), (e) => log('HEALTH-ERROR', e.message));
  fetch('/').then((r) => log('CSP-HTML', r.headers.get('content-type'), '|', r.headers.get('content-security-policy')));
  fetch('/registerSW.js').then((r) => log('CSP-SCRIPT', r.headers.get('content-type'), '|', String(r.headers.get('content-security-policy'))));
  fetch('/assets/no-such-chunk-0000.js').then((r) => r.text().then((t) => log('MISSING-CHUNK', r.status, r.headers.get('content-type'), t.includes('id="root"'))));
  window.__NORVANE_SHELL__.invoke('no_such_command').then(() => log('UNKNOWN', 'accepted'), (e) => log('UNKNOWN', 'refused'));
})();
`;

let service;
let desktop;

before(async () => {
  service = await startService();
  desktop = launchDesktop({ binary: env.desktop, serviceUrl: service.url, testScript: probe });
});

after(async () => {
  await desktop?.stop();
  await service?.stop();
});

test('opens the client from its own table with the configuration and the bridge', async () => {
  const { match } = await desktop.out.waitFor(/NV-PAGE (\S+) (\S+) (\S+) (\d+)x(\d+)/, 60000, 'the first page');
  assert.equal(match[1], 'norvane://app/');
  assert.equal(match[2], service.url, 'window.__NORVANE_CONFIG__.serviceBaseUrl is the overridden service URL');
  assert.equal(match[3], 'object', 'the bridge object exists in shell mode');
  assert.equal(`${match[4]}x${match[5]}`, '1440x900');
  await desktop.out.waitFor(/NV-RENDERED \/ first$/, 60000, 'the client to render');
  assert.equal((await desktop.out.waitFor(/NV-CAN (\w+)/, 10000)).match[1], 'true',
    'a writable copy not installed by a package can replace itself');
  assert.equal((await desktop.out.waitFor(/NV-UNKNOWN (\w+)/, 10000)).match[1], 'refused');
});

test('a screen address reloads from the entry document', async () => {
  await desktop.out.waitFor(/NV-PAGE norvane:\/\/app\/inscriptions /, 30000, 'the reload of /inscriptions');
  // Nobody is signed in: the client, started from the entry document, sends the guest to sign in.
  const { match } = await desktop.out.waitFor(/NV-RENDERED (\S+) reloaded$/, 30000, 'the client to render after the reload');
  assert.equal(match[1], '/');
});

test('the service answers the page across origins', async () => {
  assert.equal((await desktop.out.waitFor(/NV-HEALTH(-ERROR)? (.*)/, 20000)).match[2], 'ok');
});

test('HTML answers carry the content security policy with the service URL; others do not', async () => {
  const html = (await desktop.out.waitFor(/NV-CSP-HTML (\S+) \| (.*)/, 20000)).match;
  assert.match(html[1], /^text\/html/);
  assert.match(html[2], new RegExp(`connect-src 'self' ${service.url.replace(/[.]/g, '\\.')};`));
  assert.match(html[2], new RegExp(`img-src 'self' data: blob: ${service.url.replace(/[.]/g, '\\.')};`));
  assert.match(html[2], /script-src 'self';/);
  const script = (await desktop.out.waitFor(/NV-CSP-SCRIPT (\S+) \| (.*)/, 20000)).match;
  assert.match(script[1], /javascript/);
  assert.equal(script[2], 'null');
  const missing = (await desktop.out.waitFor(/NV-MISSING-CHUNK (\d+) (\S+) (\w+)/, 20000)).match;
  assert.deepEqual([missing[1], missing[2], missing[3]], ['200', 'text/html', 'true']);
});

test('asks the service for /releases/latest.json about 3 s after the client starts, once', async () => {
  const request = await service.log.waitFor(/GET \/releases\/latest\.json 204/, 60000, 'the release manifest request');
  const renders = desktop.out.matching(/NV-RENDERED/).filter((e) => e.at <= request.at);
  assert.ok(renders.length > 0, 'the request comes after the client rendered');
  const sinceStart = request.at - renders[renders.length - 1].at;
  assert.ok(sinceStart >= 2000, `asked ${sinceStart} ms after the client started, expected about 3000`);
  assert.ok(sinceStart <= 15000, `asked ${sinceStart} ms after the client started, expected about 3000`);
  await new Promise((r) => setTimeout(r, 4000));
  assert.equal(service.log.matching(/GET \/releases\/latest\.json/).length, 1, 'one check per start');
  assert.equal(desktop.proc.exitCode, null, 'the program keeps running');
});
