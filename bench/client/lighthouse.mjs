#!/usr/bin/env node
// Lighthouse, mobile preset (simulated slow 4G, 4x slower CPU), against the service as
// `make run` starts it: the sign-in page, and the director's landing page signed in.
// Each run starts a fresh Chromium profile (Debian's chromium through CHROME_PATH).
//
//   node bench/client/lighthouse.mjs [--runs 3] [--client LABEL=DIST ...] [--page sign-in|landing]
//
// With several --client builds (say before=/tmp/before/client/dist after=client/dist), the
// runs alternate between them, so that every build sees the same machine load; the medians
// of each build are printed side by side. LIGHTHOUSE_SAVE=DIR keeps each run's full report there.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const HERE = import.meta.dirname;
const ROOT = resolve(HERE, '../..');
const SERVER_BIN = join(ROOT, 'build/bin/norvane-server');
const PASSWORD = 'demo-pass-2026';
const DIRECTOR = 'directeur@demo.norvane.test';
process.env.CHROME_PATH ??= '/usr/bin/chromium';

/** The figures printed for each page, in order: Lighthouse audit id (or category), label, unit. */
export const FIGURES = [
  ['performance', 'performance score', 'score'],
  ['first-contentful-paint', 'first contentful paint', 'ms'],
  ['largest-contentful-paint', 'largest contentful paint', 'ms'],
  ['total-blocking-time', 'total blocking time', 'ms'],
  ['speed-index', 'speed index', 'ms'],
  ['cumulative-layout-shift', 'cumulative layout shift', 'cls'],
  ['accessibility', 'accessibility', 'score'],
  ['best-practices', 'best practices', 'score'],
  ['script-bytes', 'JavaScript loaded by the page', 'bytes'],
];

export const PAGES = {
  'sign-in': { path: '/', signedIn: false },
  // The director's landing route; while no screen answers it, it paints nothing (n/a).
  landing: { path: '/dashboard', signedIn: true },
  // A signed-in screen of the director's area that exists: the layout, the menu and a list.
  notifications: { path: '/notifications', signedIn: true },
};

/** Lighthouse's answer when the page painted nothing: there is nothing to measure. */
class NothingPainted extends Error {}

// ---- start-up JavaScript of a build ---------------------------------------------

/** Static imports of a built chunk (dynamic import() calls are left out). */
function staticImports(code) {
  const found = new Set();
  const pattern = /(?:^|[;}\s])(?:import|export)\s*(?:[\w$*{}\s,]+?\s*from\s*)?["']([^"']+\.js)["']/g;
  for (const match of code.matchAll(pattern)) found.add(match[1]);
  return [...found];
}

/**
 * The entry chunk, the start-up chunks the entry document preloads, and all they import
 * statically; with `signIn`, also the sign-in screen's modules that /boot.js preloads there.
 */
export function startupJavaScript(dist, { signIn = false } = {}) {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const listed = (name) => (html.match(new RegExp(`<meta name="${name}" content="([^"]*)"`))?.[1] ?? '').split(' ').filter(Boolean);
  const roots = [
    ...[...html.matchAll(/<script[^>]*type="module"[^>]*src="([^"]+)"/g)].map((m) => m[1]),
    ...[...html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g)].map((m) => m[1]),
    // Preloaded by /boot.js: at once, or after the load on the sign-in screen.
    ...listed('norvane-start-modules'),
    ...(signIn ? listed('norvane-sign-in-modules') : []),
  ];
  const seen = new Map();
  const visit = (file) => {
    const path = normalize(file);
    if (seen.has(path) || !existsSync(path)) return;
    const code = readFileSync(path);
    seen.set(path, code);
    for (const spec of staticImports(code.toString('utf8'))) visit(resolve(dirname(path), spec));
  };
  for (const src of roots) visit(join(dist, src.replace(/^\//, '')));
  let raw = 0;
  let gz = 0;
  for (const code of seen.values()) {
    raw += code.length;
    gz += gzipSync(code, { level: 9 }).length;
  }
  return { files: [...seen.keys()].map((p) => p.slice(dist.length + 1)), raw, gz };
}

// ---- the service ------------------------------------------------------------------

function freePort() {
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

/** `make run`'s service (migrate, seed the demo school, serve) on a data directory of its own. */
async function startService(dist) {
  const data = mkdtempSync(join(tmpdir(), 'norvane-lighthouse-'));
  execFileSync(SERVER_BIN, ['migrate', '--data', data], { stdio: 'pipe' });
  execFileSync(SERVER_BIN, ['seed-demo', '--data', data, '--password', PASSWORD], { stdio: 'pipe' });
  const port = await freePort();
  const proc = spawn(SERVER_BIN, ['serve', '--data', data, '--host', '127.0.0.1', '--port', String(port), '--client', dist], {
    stdio: 'ignore',
  });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      if ((await fetch(`${url}/api/health`)).ok) break;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline) throw new Error(`the service did not answer on ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    url,
    async stop() {
      if (proc.exitCode === null) await new Promise((r) => proc.once('exit', r).kill('SIGTERM'));
      rmSync(data, { recursive: true, force: true });
    },
  };
}

// ---- one Lighthouse run -------------------------------------------------------------

const CHROME_FLAGS = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/** Signs the director in through the log-in form, in the Chromium that Lighthouse will drive. */
async function signInDirector(port, baseUrl) {
  const puppeteer = (await import('puppeteer-core')).default;
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}` });
  try {
    const page = await browser.newPage();
    await page.goto(`${baseUrl}/`, { waitUntil: 'load' });
    await page.locator('input[autocomplete="username"]').fill(DIRECTOR);
    await page.locator('input[autocomplete="current-password"]').fill(PASSWORD);
    await page.locator('button[type="submit"]').click();
    await page.waitForFunction(() => location.pathname === '/dashboard', { timeout: 30000 });
    // Let the landing screen load and store what it reads.
    await page.waitForNetworkIdle({ idleTime: 500, timeout: 30000 }).catch(() => {});
    await page.close();
  } finally {
    browser.disconnect();
  }
}

/** One Lighthouse run of a page in a fresh Chromium profile; answers the figures. */
export async function lighthouseRun(baseUrl, pageName) {
  const { launch } = await import('chrome-launcher');
  const lighthouse = (await import('lighthouse')).default;
  const { path, signedIn } = PAGES[pageName];
  const chrome = await launch({ chromeFlags: CHROME_FLAGS, logLevel: 'silent' });
  try {
    if (signedIn) await signInDirector(chrome.port, baseUrl);
    // The mobile preset is Lighthouse's default configuration. It empties the HTTP cache and
    // removes the service worker before loading; the signed-in session (local storage) stays.
    const result = await lighthouse(
      `${baseUrl}${path}`,
      { port: chrome.port, output: 'json', logLevel: 'error' },
      { extends: 'lighthouse:default', settings: { onlyCategories: ['performance', 'accessibility', 'best-practices'] } },
    );
    const lhr = result.lhr;
    if (process.env.LIGHTHOUSE_SAVE) writeFileSync(join(process.env.LIGHTHOUSE_SAVE, `${pageName}-${Date.now()}.json`), JSON.stringify(lhr));
    if (lhr.runtimeError?.code === 'NO_FCP') throw new NothingPainted(`${pageName}: the page painted nothing`);
    if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.code} ${lhr.runtimeError.message}`);
    const finalPath = new URL(lhr.finalDisplayedUrl).pathname;
    if (finalPath !== path) throw new Error(`${pageName}: the page ended on ${finalPath} instead of ${path}`);
    const figures = {};
    for (const [id] of FIGURES) {
      if (id === 'script-bytes') {
        const items = lhr.audits['resource-summary']?.details?.items ?? [];
        figures[id] = items.find((i) => i.resourceType === 'script')?.transferSize ?? NaN;
      } else if (lhr.categories[id]) figures[id] = lhr.categories[id].score;
      else figures[id] = lhr.audits[id]?.numericValue ?? NaN;
    }
    return figures;
  } finally {
    await chrome.kill();
  }
}

// ---- reporting ------------------------------------------------------------------------

export const median = (values) => {
  const sorted = values.filter((v) => !Number.isNaN(v)).sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

export function formatFigure(value, unit) {
  if (Number.isNaN(value)) return 'n/a';
  if (unit === 'score') return value.toFixed(2);
  if (unit === 'cls') return value.toFixed(3);
  if (unit === 'bytes') return `${(value / 1024).toFixed(1)} KB`;
  return value >= 1000 ? `${(value / 1000).toFixed(2)} s` : `${Math.round(value)} ms`;
}

export const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

/**
 * Runs every page `runs` times for each build, alternating builds run by run; answers the
 * medians: { [label]: { [page]: { [figure]: median } } } and prints them as a table.
 */
export async function lighthouseBench({ clients, runs = 3, pages = Object.keys(PAGES), log = console.log }) {
  if (!existsSync(SERVER_BIN)) throw new Error(`${SERVER_BIN} is not built (make build)`);
  const services = {};
  const samples = {};
  try {
    for (const { label, dist } of clients) {
      services[label] = await startService(dist);
      samples[label] = Object.fromEntries(pages.map((p) => [p, []]));
    }
    const unpainted = new Set();
    for (let run = 1; run <= runs; run++) {
      for (const page of pages) {
        for (const { label } of clients) {
          if (unpainted.has(`${label} ${page}`)) continue;
          let figures;
          try {
            figures = await lighthouseRun(services[label].url, page);
          } catch (error) {
            if (!(error instanceof NothingPainted)) throw error;
            log(`  run ${run}/${runs} ${label.padEnd(8)} ${page.padEnd(8)} ${error.message}; not measured`);
            unpainted.add(`${label} ${page}`);
            continue;
          }
          samples[label][page].push(figures);
          log(`  run ${run}/${runs} ${label.padEnd(8)} ${page.padEnd(8)} score ${formatFigure(figures.performance, 'score')}, ` +
            `FCP ${formatFigure(figures['first-contentful-paint'], 'ms')}, LCP ${formatFigure(figures['largest-contentful-paint'], 'ms')}, ` +
            `TBT ${formatFigure(figures['total-blocking-time'], 'ms')}`);
        }
      }
    }
  } finally {
    for (const service of Object.values(services)) await service.stop();
  }

  const medians = {};
  for (const { label } of clients) {
    medians[label] = {};
    for (const page of pages) {
      medians[label][page] = Object.fromEntries(FIGURES.map(([id]) => [id, median(samples[label][page].map((f) => f[id]))]));
    }
  }
  for (const page of pages) {
    log(`\nLighthouse ${page} (${PAGES[page].path}), mobile preset, median of ${runs}:`);
    log(`  ${''.padEnd(30)}${clients.map((c) => c.label.padStart(12)).join('')}`);
    for (const [id, label, unit] of FIGURES) {
      log(`  ${label.padEnd(30)}${clients.map((c) => formatFigure(medians[c.label][page][id], unit).padStart(12)).join('')}`);
    }
  }
  return medians;
}

// ---- command line -------------------------------------------------------------------------

if (import.meta.main ?? process.argv[1] === import.meta.filename) {
  const args = process.argv.slice(2);
  const valuesOf = (name) => args.flatMap((a, i) => (a === name && args[i + 1] ? [args[i + 1]] : []));
  const runs = Number(valuesOf('--runs')[0] ?? 3);
  const pages = valuesOf('--page');
  let clients = valuesOf('--client').map((spec) => {
    const [label, dist] = spec.includes('=') ? spec.split(/=(.*)/s) : ['client', spec];
    return { label, dist: resolve(dist) };
  });
  if (!clients.length) clients = [{ label: 'client', dist: join(ROOT, 'client/dist') }];
  for (const { label, dist } of clients) {
    const js = startupJavaScript(dist);
    const signIn = startupJavaScript(dist, { signIn: true });
    console.log(`${label}: start-up JavaScript ${js.files.length} files, ${kb(js.raw)} uncompressed, ${kb(js.gz)} gzip; ` +
      `with the sign-in screen's modules ${kb(signIn.raw)}, ${kb(signIn.gz)} gzip`);
  }
  await lighthouseBench({ clients, runs, pages: pages.length ? pages : undefined });
}
