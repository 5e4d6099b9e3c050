// Shared pieces of the desktop program's integration tests: the real service on a
// temporary data directory, and the desktop program started with a test script
// whose console lines ("NV-...") come back on its standard output.
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const env = {
  desktop: process.env.NV_DESKTOP,
  desktopNext: process.env.NV_DESKTOP_NEXT,
  currentVersion: process.env.NV_CURRENT_VERSION,
  nextVersion: process.env.NV_NEXT_VERSION,
  secretKey: process.env.NV_TEST_SECRET_KEY,
  server: process.env.NV_SERVER,
  signRelease: process.env.NV_SIGN_RELEASE,
};

export function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function sha256(file) {
  return createHash('sha256').update(readFileSync(file)).digest('hex');
}

/** Collects a child's output lines and waits for lines matching a pattern. */
class LineWatcher {
  constructor() {
    this.lines = [];
    this.waiters = [];
  }
  attach(stream) {
    let buffer = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        this.push(buffer.slice(0, nl));
        buffer = buffer.slice(nl + 1);
      }
    });
  }
  push(line) {
    const entry = { line, at: Date.now() };
    this.lines.push(entry);
    this.waiters = this.waiters.filter((w) => {
      const m = line.match(w.pattern);
      if (!m) return true;
      w.resolve({ match: m, at: entry.at });
      return false;
    });
  }
  /** Resolves with the first line (already seen or to come) matching `pattern`. */
  waitFor(pattern, timeoutMs, what = String(pattern)) {
    for (const entry of this.lines) {
      const m = entry.line.match(pattern);
      if (m) return Promise.resolve({ match: m, at: entry.at });
    }
    return new Promise((resolve, reject) => {
      const waiter = { pattern, resolve };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}; output:\n` + this.text()));
      }, timeoutMs);
      waiter.resolve = (v) => {
        clearTimeout(timer);
        resolve(v);
      };
      this.waiters.push(waiter);
    });
  }
  matching(pattern) {
    return this.lines.map((e) => ({ ...e, match: e.line.match(pattern) })).filter((e) => e.match);
  }
  text() {
    return this.lines.map((e) => e.line).join('\n');
  }
}

/** The real service on a fresh data directory and a free port. */
export async function startService({ dataDir = tempDir('nv-service-'), clientDir } = {}) {
  const args = ['serve', '--data', dataDir, '--host', '127.0.0.1', '--port', '0'];
  if (clientDir) args.push('--client', clientDir);
  const proc = spawn(env.server, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = new LineWatcher();
  log.attach(proc.stdout);
  log.attach(proc.stderr);
  const { match } = await log.waitFor(/listening on (http:\/\/[\d.]+:(\d+))/, 30000, 'the service to listen');
  return {
    url: match[1],
    dataDir,
    log,
    proc,
    async stop() {
      if (proc.exitCode === null) {
        proc.kill('SIGTERM');
        await new Promise((r) => proc.once('exit', r));
      }
    },
  };
}

/**
 * Starts a copy of a desktop program in its own folder (a self-contained
 * installation the user can replace), with fresh user folders.
 */
export function launchDesktop({ binary, serviceUrl, testScript, home = tempDir('nv-desktop-') }) {
  const installDir = join(home, 'install');
  mkdirSync(installDir, { recursive: true });
  const program = join(installDir, 'norvane-desktop');
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  const scriptFile = join(home, 'test-script.js');
  writeFileSync(scriptFile, testScript);
  for (const d of ['data', 'cache', 'config']) mkdirSync(join(home, d), { recursive: true });
  const startedAt = Date.now();
  // Its own process group, so that stopping it also ends the web view's processes.
  const proc = spawn(program, [], {
    cwd: home,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      NORVANE_SERVICE_URL: serviceUrl,
      NORVANE_TEST_SCRIPT: scriptFile,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      LIBGL_ALWAYS_SOFTWARE: '1',
    },
  });
  const out = new LineWatcher();
  out.attach(proc.stdout);
  out.attach(proc.stderr);
  return {
    proc,
    out,
    program,
    installDir,
    home,
    startedAt,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        try { process.kill(-proc.pid, 'SIGTERM'); } catch { /* already gone */ }
        await exited;
      }
      try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* the whole group has ended */ }
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

/** Signs the files a release manifest names, filling in their signatures. */
export function signRelease(releasesDir) {
  execFileSync(env.signRelease, ['--key', env.secretKey, releasesDir], { stdio: 'pipe' });
}

export function versionOf(program) {
  return execFileSync(program, ['--version'], { encoding: 'utf8' }).trim();
}
