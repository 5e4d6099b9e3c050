// Measures the desktop program; run through bench/desktop/run (under Xvfb).
// The start-up runs use the test variant of the program, which is the release
// program with a test key and a console hook (NORVANE_TEST_SCRIPT) that reports
// when the client has rendered into #root.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const release = 'build/bin/norvane-desktop';
const variant = 'build/shell/test-bin/norvane-desktop-test';
const server = 'build/bin/norvane-server';

const probe = `
(() => {
  const root = document.getElementById('root');
  const done = () => {
    if (!root || root.childElementCount === 0) return false;
    requestAnimationFrame(() => console.log('NV-FIRST-RENDER ' + performance.now().toFixed(0)));
    return true;
  };
  if (!done()) new MutationObserver((_, o) => { if (done()) o.disconnect(); }).observe(root, { childList: true, subtree: true });
})();`;

function lines(stream, onLine) {
  let buf = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    buf += chunk;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      onLine(buf.slice(0, i));
      buf = buf.slice(i + 1);
    }
  });
}

async function startService() {
  const data = mkdtempSync(join(tmpdir(), 'nv-bench-service-'));
  const proc = spawn(server, ['serve', '--data', data, '--port', '0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  const url = await new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('service did not start')), 30000);
    lines(proc.stderr, (l) => {
      const m = l.match(/listening on (http:\/\/\S+?:\d+)/);
      if (m) { clearTimeout(t); resolve(m[1]); }
    });
  });
  return { url, stop: () => { proc.kill('SIGTERM'); rmSync(data, { recursive: true, force: true }); } };
}

// Peak resident memory (VmHWM) of a process and all its descendants, in kB.
function treePeakKb(rootPid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* process ended */ }
  }
  const result = [];
  const visit = (pid) => {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const name = status.match(/^Name:\s+(.*)$/m)?.[1];
      const hwm = Number(status.match(/^VmHWM:\s+(\d+)/m)?.[1] ?? 0);
      const anon = Number(status.match(/^RssAnon:\s+(\d+)/m)?.[1] ?? 0);
      result.push({ pid, name, hwm, anon });
    } catch { /* ended */ }
    for (const c of children.get(pid) ?? []) visit(c);
  };
  visit(rootPid);
  return result;
}

async function oneRun(serviceUrl, { measureMemory }) {
  const home = mkdtempSync(join(tmpdir(), 'nv-bench-desktop-'));
  for (const d of ['data', 'cache', 'config']) mkdirSync(join(home, d));
  writeFileSync(join(home, 'probe.js'), probe);
  const started = process.hrtime.bigint();
  const proc = spawn(variant, [], {
    detached: true, // its own process group, ended with its web processes
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      NORVANE_SERVICE_URL: serviceUrl,
      NORVANE_TEST_SCRIPT: join(home, 'probe.js'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
    },
  });
  const ms = await new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('no first render within 60 s')), 60000);
    // The web view writes the page's console to the program's output streams.
    const onLine = (l) => {
      if (l.includes('NV-FIRST-RENDER')) {
        clearTimeout(t);
        resolve(Number(process.hrtime.bigint() - started) / 1e6);
      }
    };
    lines(proc.stdout, onLine);
    lines(proc.stderr, onLine);
  });
  let memory = null;
  if (measureMemory) {
    await new Promise((r) => setTimeout(r, 5000)); // after start: the update check ran, the page settled
    memory = treePeakKb(proc.pid);
  }
  const exited = new Promise((r) => proc.once('exit', r));
  process.kill(-proc.pid, 'SIGTERM');
  await exited;
  try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* group ended */ }
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  return { ms, memory };
}

function tableSizes() {
  const generated = readFileSync('build/shell/generated/kClientTable.cpp', 'utf8');
  const m = generated.match(/\/\/ (\d+) files, (\d+) bytes, (\d+) bytes compressed/);
  return m ? { files: Number(m[1]), bytes: Number(m[2]), compressed: Number(m[3]) } : null;
}

const mb = (bytes) => (bytes / 1024 / 1024).toFixed(2) + ' MB';

const service = await startService();
try {
  await oneRun(service.url, { measureMemory: false }); // warm the file-system cache
  const times = [];
  let memory;
  for (let i = 0; i < RUNS; i++) {
    const r = await oneRun(service.url, { measureMemory: i === RUNS - 1 });
    times.push(r.ms);
    if (r.memory) memory = r.memory;
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];

  const size = statSync(release).size;
  const strippedFile = join(tmpdir(), `nv-bench-stripped-${process.pid}`);
  execFileSync('strip', ['--strip-unneeded', '-o', strippedFile, release]);
  const stripped = statSync(strippedFile).size;
  rmSync(strippedFile);
  const table = tableSizes();

  const shell = memory.find((p) => p.pid === memory[0].pid);
  const total = memory.reduce((n, p) => n + p.hwm, 0);
  console.log(`first render after process start: median ${median.toFixed(0)} ms, best ${times[0].toFixed(0)} ms, worst ${times.at(-1).toFixed(0)} ms over ${RUNS} runs (target 1500 ms)`);
  console.log(`binary size: ${mb(size)} as built, ${mb(stripped)} stripped as packaged (target < 15 MB)`);
  console.log(`peak memory after start: shell process ${(shell.hwm / 1024).toFixed(1)} MB; with its web processes ${(total / 1024).toFixed(1)} MB`);
  for (const p of memory) {
    console.log(`  ${p.name.padEnd(22)} peak ${(p.hwm / 1024).toFixed(1)} MB (private now ${(p.anon / 1024).toFixed(1)} MB, the rest shared library pages)`);
  }
  if (table) console.log(`embedded table: ${table.files} files, ${mb(table.bytes)} uncompressed, ${mb(table.compressed)} compressed (Brotli)`);
  const results = { firstRenderMs: { median, best: times[0], worst: times.at(-1), runs: RUNS }, binaryBytes: size, strippedBytes: stripped,
    peakMemoryKb: { shell: shell.hwm, total, processes: memory }, table };
  mkdirSync('bench/results', { recursive: true });
  writeFileSync('bench/results/desktop.json', JSON.stringify(results, null, 2) + '\n');
} finally {
  service.stop();
}
