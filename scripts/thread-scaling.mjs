// Thread scaling, measured back to back with the rounds interleaved:
//
//   node scripts/thread-scaling.mjs bench [--tools build/vormask-tools] [--depth 12]
//        [--threads 1,2,4,8] [--rounds 3]
//     runs "vormask-tools bench DEPTH N" for each thread count and prints the
//     median search time and nodes per second, and both against the first
//     count (time to depth as a speed-up, nodes per second as a share of
//     linear).
//
//   node scripts/thread-scaling.mjs short [--engine build/vormask] [--go "go depth 4"]
//        [--threads 1,8] [--searches 100] [--rounds 3]
//     sends the go line that many times to the engine with "Max Threads" N
//     and prints the median wall time from "go" to "bestmove": what waking
//     and stopping the threads add to a short search.
//
// The machine's load shows in every figure: give `uptime` with them.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const FEN = 'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9';

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const MODE = args[0];
if (MODE !== 'bench' && MODE !== 'short') {
  console.error('usage: node scripts/thread-scaling.mjs bench|short [options] (see the comment at its top)');
  process.exit(2);
}
const TOOLS = path.resolve(option('--tools', 'build/vormask-tools'));
const ENGINE = path.resolve(option('--engine', 'build/vormask'));
const DEPTH = Number(option('--depth', '12'));
const GO = option('--go', 'go depth 4');
const SEARCHES = Number(option('--searches', '100'));
const ROUNDS = Number(option('--rounds', '3'));
const COUNTS = option('--threads', MODE === 'bench' ? '1,2,4,8' : '1,8').split(',').map(Number);

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The bench's "Time: S s" and "Nodes per second: N" lines.
function bench(threads) {
  const out = execFileSync(TOOLS, ['bench', String(DEPTH), String(threads)], { encoding: 'utf8' });
  const field = {};
  for (const line of out.split('\n')) {
    const i = line.indexOf(': ');
    if (i > 0) field[line.slice(0, i)] = line.slice(i + 2);
  }
  return { seconds: parseFloat(field['Time']), nps: parseFloat(field['Nodes per second']) };
}

// One engine in a scratch working folder (it looks there for its files),
// SEARCHES go lines one after the other; the median time from go to bestmove.
function short(threads) {
  return new Promise((resolve, reject) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vormask-scaling-'));
    const child = spawn(ENGINE, [], { cwd: dir, stdio: ['pipe', 'pipe', 'inherit'] });
    const send = (line) => child.stdin.write(line + '\n');
    const times = [];
    let pending = '';
    let sent = 0;
    child.stdout.on('data', (chunk) => {
      pending += chunk.toString();
      let newline;
      while ((newline = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, newline);
        pending = pending.slice(newline + 1);
        if (line === 'readyok' || line.startsWith('bestmove')) {
          if (line.startsWith('bestmove')) times.push(performance.now() - sent);
          if (times.length === SEARCHES) {
            send('quit');
          } else {
            sent = performance.now();
            send(GO);
          }
        }
      }
    });
    child.on('exit', () => {
      fs.rmSync(dir, { recursive: true, force: true });
      if (times.length === SEARCHES) resolve(median(times) / 1000);
      else reject(new Error(`engine ended after ${times.length} searches`));
    });
    for (const line of ['setoption name OwnBook value false', `setoption name Max Threads value ${threads}`,
      `position fen ${FEN}`, 'isready'])
      send(line);
  });
}

const results = new Map(COUNTS.map((n) => [n, []]));
for (let r = 1; r <= ROUNDS; r++) {
  for (const n of COUNTS) {
    if (MODE === 'bench') {
      const b = bench(n);
      results.get(n).push(b);
      console.log(`round ${r} threads ${n}: ${b.seconds.toFixed(3)} s ${Math.round(b.nps).toLocaleString('en-US')} nps`);
    } else {
      const s = await short(n);
      results.get(n).push(s);
      console.log(`round ${r} threads ${n}: ${(s * 1000).toFixed(2)} ms`);
    }
  }
}
console.log(`load average ${os.loadavg()[0].toFixed(1)}`);
if (MODE === 'bench') {
  const first = results.get(COUNTS[0]);
  const t1 = median(first.map((b) => b.seconds));
  const n1 = median(first.map((b) => b.nps));
  console.log('threads  time s  speed-up  nodes/s      share of linear');
  for (const n of COUNTS) {
    const t = median(results.get(n).map((b) => b.seconds));
    const s = median(results.get(n).map((b) => b.nps));
    const share = s / ((n1 * n) / COUNTS[0]);
    console.log(`${String(n).padStart(7)} ${t.toFixed(3).padStart(7)} ${(t1 / t).toFixed(2).padStart(9)}  ` +
      `${Math.round(s).toLocaleString('en-US').padStart(12)} ${share.toFixed(2).padStart(8)}`);
  }
} else {
  for (const n of COUNTS)
    console.log(`threads ${n}: median ${(median(results.get(n)) * 1000).toFixed(2)} ms per search`);
}
