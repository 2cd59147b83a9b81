// Start-up and first-move times of the engine, as a GUI meets them: from
// the start of the process to "uciok" and to the "readyok" that follows the
// option lines, then from "go movetime 100" to its best move, for the first
// search of the session and for the next one.
//
//   node scripts/startup_time.mjs ENGINE [--runs N] [--hash MB] [--threads N]
//
// --hash sets "Dynamic Hash" false and "Hash" MB before the "isready" (the
// default table of 64 MB otherwise). Each run starts a fresh engine in a
// fresh temporary folder. Prints the median, the fastest and the slowest of
// each figure in milliseconds.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const ENGINE = args[0] && !args[0].startsWith('--') ? path.resolve(args[0]) : null;
if (!ENGINE) {
  console.error('usage: node startup_time.mjs ENGINE [--runs N] [--hash MB] [--threads N]');
  process.exit(2);
}
const RUNS = Number(option('--runs', '20'));
const HASH = option('--hash');
const THREADS = option('--threads');
const TIMEOUT_MS = 30000;

function run() {
  return new Promise((resolve, reject) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vormask-startup-'));
    const start = performance.now();
    const child = spawn(ENGINE, [], { cwd: dir, stdio: ['pipe', 'pipe', 'inherit'] });
    const times = {};
    let pending = '';
    let step = 'uci';
    let goSent = 0;
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no answer at step ${step}`));
    }, TIMEOUT_MS);
    const send = (line) => child.stdin.write(line + '\n');
    child.stdout.on('data', (chunk) => {
      pending += chunk.toString();
      let newline;
      while ((newline = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, newline);
        pending = pending.slice(newline + 1);
        const now = performance.now();
        if (step === 'uci' && line === 'uciok') {
          times.uciok = now - start;
          step = 'ready';
          send('setoption name OwnBook value false');
          if (HASH) {
            send('setoption name Dynamic Hash value false');
            send(`setoption name Hash value ${HASH}`);
          }
          if (THREADS) send(`setoption name Max Threads value ${THREADS}`);
          send('isready');
        } else if (step === 'ready' && line === 'readyok') {
          times.readyok = now - start;
          step = 'first';
          send('position startpos');
          goSent = performance.now();
          send('go movetime 100');
        } else if (step === 'first' && line.startsWith('bestmove')) {
          times.first_move = now - goSent;
          step = 'second';
          send('position startpos moves e2e4');
          goSent = performance.now();
          send('go movetime 100');
        } else if (step === 'second' && line.startsWith('bestmove')) {
          times.second_move = now - goSent;
          step = 'quit';
          send('quit');
        }
      }
    });
    child.on('exit', () => {
      clearTimeout(timer);
      fs.rmSync(dir, { recursive: true, force: true });
      if (step === 'quit') resolve(times);
      else reject(new Error(`engine ended at step ${step}`));
    });
    send('uci');
  });
}

const samples = [];
for (let i = 0; i < RUNS; i++) samples.push(await run());

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
console.log(`${ENGINE}, ${RUNS} runs${HASH ? `, Hash ${HASH} MB` : ''}${THREADS ? `, ${THREADS} threads` : ''}`);
console.log('figure (ms)                       median    fastest    slowest');
for (const [key, label] of [
  ['uciok', 'start to uciok'],
  ['readyok', 'start to readyok'],
  ['first_move', 'first go movetime 100 to bestmove'],
  ['second_move', 'next go movetime 100 to bestmove'],
]) {
  const v = samples.map((s) => s[key]);
  const f = (x) => x.toFixed(1).padStart(10);
  console.log(`${label.padEnd(33)}${f(median(v))} ${f(Math.min(...v))} ${f(Math.max(...v))}`);
}
