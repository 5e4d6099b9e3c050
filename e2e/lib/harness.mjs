// Test harness for the browser tests: the real service on a temporary, seeded
// SQLite database, the built client served by a small static server of its own
// (so that the service can be stopped while the page stays loaded), and Debian's
// Chromium driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, rmSync, readFileSync, existsSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, extname, normalize } from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';

export const ROOT = resolve(import.meta.dirname, '../..');
export const SERVER_BIN = join(ROOT, 'build/bin/norvane-server');
export const CLIENT_DIST = join(ROOT, 'client/dist');
export const DEMO_PASSWORD = 'demo-pass-2026';
export const DEMO_DOMAIN = 'demo.norvane.test';

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function demoEmail(local) {
  return `${local}@${DEMO_DOMAIN}`;
}

export async function freePort() {
  return new Promise((resolvePort, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolvePort(port));
    });
  });
}

async function waitForHttp(url, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const res = await fetch(url);
      await res.arrayBuffer();
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error(`no answer from ${url} within ${timeoutMs} ms`);
}

/**
 * The service as a child process. `start()` can be called again after `stop()`:
 * it comes back on the same port with the same data, as a restarted service would.
 */
export class Service {
  constructor({ corsOrigins = [], serveClient = false } = {}) {
    this.dataDir = mkdtempSync(join(tmpdir(), 'norvane-e2e-'));
    this.corsOrigins = corsOrigins;
    this.serveClient = serveClient;
    this.log = [];
    this.proc = null;
    this.port = 0;
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  async seed() {
    execFileSync(SERVER_BIN, ['seed-demo', '--data', this.dataDir, '--password', DEMO_PASSWORD], { stdio: 'pipe' });
  }

  async start() {
    if (!this.port) this.port = await freePort();
    const args = ['serve', '--data', this.dataDir, '--host', '127.0.0.1', '--port', String(this.port)];
    if (this.serveClient) args.push('--client', CLIENT_DIST);
    const env = { ...process.env, NORVANE_CORS_ORIGINS: this.corsOrigins.join(','), NORVANE_PUBLIC_URL: this.url };
    this.proc = spawn(SERVER_BIN, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const collect = (chunk) => this.log.push(...chunk.toString().split('\n').filter(Boolean));
    this.proc.stdout.on('data', collect);
    this.proc.stderr.on('data', collect);
    await waitForHttp(`${this.url}/api/health`);
  }

  async stop() {
    if (!this.proc) return;
    const proc = this.proc;
    this.proc = null;
    if (proc.exitCode !== null) return;
    await new Promise((r) => {
      proc.once('exit', r);
      proc.kill('SIGTERM');
    });
  }

  /** Request-log lines that mention this method and path. */
  requestsTo(method, path) {
    return this.log.filter((line) => line.includes(method) && line.includes(path));
  }

  async dispose() {
    await this.stop();
    rmSync(this.dataDir, { recursive: true, force: true });
  }
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg', '.ico': 'image/x-icon',
  '.webp': 'image/webp', '.woff2': 'font/woff2', '.woff': 'font/woff',
};

/** The script that tells the client where the service is, as the desktop program does. */
export function serviceConfigScript(serviceUrl) {
  return `window.__NORVANE_CONFIG__ = { serviceBaseUrl: ${JSON.stringify(serviceUrl)} };`;
}

/**
 * Serves client/dist the way the service does (files, else index.html). The service
 * address reaches the page through an init script of the browser context, so that it
 * is there too when the service worker answers from its own copy of the page.
 */
export async function startClientServer() {
  if (!existsSync(join(CLIENT_DIST, 'index.html'))) throw new Error('client/dist is not built');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(CLIENT_DIST, path));
    const inside = file.startsWith(CLIENT_DIST);
    const isFile = inside && path !== '/' && existsSync(file) && statSync(file).isFile();
    const body = readFileSync(isFile ? file : join(CLIENT_DIST, 'index.html'));
    const type = isFile ? CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' : CONTENT_TYPES['.html'];
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
    res.end(body);
  });
  const port = await freePort();
  await new Promise((r) => server.listen(port, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) };
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
}

/** A persistent profile, closed and reopened to model a restart of the program. */
export async function launchProfile(userDataDir, serviceUrl) {
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true,
    viewport: { width: 1440, height: 900 },
  });
  await context.addInitScript(serviceConfigScript(serviceUrl));
  return context;
}

export function tempDir(prefix = 'norvane-profile-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

/** Fills the log-in form and submits it. */
export async function signIn(page, baseUrl, email, password = DEMO_PASSWORD, { remember = true } = {}) {
  await page.goto(`${baseUrl}/`);
  await page.getByLabel('E-mail ou NPI').fill(email);
  await page.getByLabel('Mot de passe', { exact: true }).fill(password);
  const box = page.getByLabel('Se souvenir de moi');
  if ((await box.isChecked()) !== remember) await box.click();
  await page.getByRole('button', { name: 'Se connecter' }).click();
}

/**
 * The service with the demo school, serving the built client itself, and a desktop-sized
 * page in Chromium; `close()` ends all.
 */
export async function startServedPage() {
  const service = new Service({ serveClient: true });
  await service.seed();
  await service.start();
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  return {
    service, browser, context, page,
    async close() {
      await context.close();
      await browser.close();
      await service.dispose();
    },
  };
}

/** `startServedPage` signed in as a demo account, on its landing page. */
export async function startSignedInPage(local, landing = /\/dashboard/) {
  const stack = await startServedPage();
  await signIn(stack.page, stack.service.url, demoEmail(local));
  await stack.page.waitForURL(landing, { timeout: 30000 });
  return stack;
}

/**
 * A read of the service as the page's signed-in manager: `path` under the school of the
 * management context, with the year in progress as `yearId` when `withYear` is set.
 */
export async function readOwnSchool(page, serviceUrl, path, { withYear = false } = {}) {
  const token = await page.evaluate(() => localStorage.getItem('jwt_token'));
  const headers = { Authorization: `Bearer ${token}` };
  const context = await (await fetch(`${serviceUrl}/api/dashboard/director`, { headers })).json();
  const year = withYear ? `${path.includes('?') ? '&' : '?'}yearId=${context.academicYear.id}` : '';
  const answer = await fetch(`${serviceUrl}/api/schools/${context.school.id}${path}${year}`, { headers });
  if (answer.status !== 200) throw new Error(`GET ${path} answered ${answer.status}`);
  return answer.json();
}

/** Everything a test needs: service, client server and browser; `close()` ends all. */
export async function startStack() {
  const service = new Service();
  service.port = await freePort();
  const client = await startClientServer();
  service.corsOrigins = [client.url];
  await service.seed();
  await service.start();
  const browser = await launchBrowser();
  return {
    service, client, browser,
    /** A fresh browser context (a new profile) that knows the service address. */
    async newContext(options = {}) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, ...options });
      await context.addInitScript(serviceConfigScript(service.url));
      return context;
    },
    async close() {
      await browser.close();
      await client.close();
      await service.dispose();
    },
  };
}
