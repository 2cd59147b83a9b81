// Labels positions with a stronger engine's search: each line of IN ("FEN
// [result]", as selfplay writes them) comes out as "FEN [score]", the score
// being White's expected score from the labelling engine's value,
// 1 / (1 + 10^(-cp / 400)) (a mate found is 1 or 0), mixed with the game's
// own result by --mix (0: the engine's score alone, 1: the result alone).
// The tuner reads such fractional scores like game results.
//
//   node scripts/label_positions.mjs IN OUT [--engine PROG] [--depth D]
//        [--jobs J] [--every N] [--mix M]
//
// --engine defaults to /usr/games/stockfish, --depth to 8, --jobs to 4,
// --every N keeps every Nth line (default 1: all), --mix to 0. Output lines
// keep the input order. One thread and 16 MB of hash per engine process;
// the table is cleared before each position, so the labels do not depend
// on the order or the number of jobs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const [IN, OUT] = args;
if (!IN || !OUT || IN.startsWith('--') || OUT.startsWith('--')) {
  console.error('usage: node label_positions.mjs IN OUT [--engine PROG] [--depth D] [--jobs J] [--every N] [--mix M]');
  process.exit(2);
}
const ENGINE = option('--engine', '/usr/games/stockfish');
const DEPTH = Number(option('--depth', '8'));
const JOBS = Number(option('--jobs', '4'));
const EVERY = Number(option('--every', '1'));
const MIX = Number(option('--mix', '0'));
for (const [name, v, lo, hi] of [['--depth', DEPTH, 1, 40], ['--jobs', JOBS, 1, 64], ['--every', EVERY, 1, 1000]]) {
  if (!Number.isInteger(v) || v < lo || v > hi) {
    console.error(`label_positions: ${name} wants a whole number from ${lo} to ${hi}`);
    process.exit(2);
  }
}
if (!(MIX >= 0 && MIX <= 1)) {
  console.error('label_positions: --mix wants a number from 0 to 1');
  process.exit(2);
}

// "FEN [r]" with r one of 0, 0.5, 1 (as written, 1.0 and the like).
function parseLine(line) {
  const m = /^(\S+ [wb] \S+ \S+(?: \d+ \d+)?)\s*\[([0-9.]+)\]\s*$/.exec(line);
  if (!m) return null;
  const result = Number(m[2]);
  if (!(result >= 0 && result <= 1)) return null;
  return { fen: m[1], result };
}

const lines = [];
let skipped = 0;
{
  const rl = readline.createInterface({ input: fs.createReadStream(IN), crlfDelay: Infinity });
  let n = 0;
  for await (const line of rl) {
    if (!line.trim()) continue;
    if (n++ % EVERY !== 0) continue;
    const p = parseLine(line);
    if (p) lines.push(p);
    else skipped++;
  }
}

class Engine {
  constructor() {
    this.child = spawn(ENGINE, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    this.buffer = '';
    this.waiting = null;
    this.child.stdout.on('data', (d) => {
      this.buffer += d.toString();
      let nl;
      while ((nl = this.buffer.indexOf('\n')) >= 0) {
        const line = this.buffer.slice(0, nl).trim();
        this.buffer = this.buffer.slice(nl + 1);
        if (this.waiting) this.waiting(line);
      }
    });
    this.child.on('exit', (code) => {
      if (!this.quitting) {
        console.error(`label_positions: ${ENGINE} ended (${code})`);
        process.exit(1);
      }
    });
  }
  send(text) {
    this.child.stdin.write(text + '\n');
  }
  until(test) {
    return new Promise((resolve) => {
      this.waiting = (line) => {
        if (test(line)) {
          this.waiting = null;
          resolve(line);
        }
      };
    });
  }
  async start() {
    this.send('uci');
    await this.until((l) => l === 'uciok');
    this.send('setoption name Threads value 1');
    this.send('setoption name Hash value 16');
    this.send('isready');
    await this.until((l) => l === 'readyok');
  }
  // White's expected score of the position.
  async score(fen) {
    this.send('ucinewgame');
    this.send(`position fen ${fen}`);
    this.send(`go depth ${DEPTH}`);
    let last = null;
    await this.until((l) => {
      const m = /\bscore (cp|mate) (-?\d+)/.exec(l);
      if (m && !/\b(lowerbound|upperbound)\b/.test(l)) last = m;
      return l.startsWith('bestmove');
    });
    if (!last) return null;
    const v = Number(last[2]);
    let p = last[1] === 'mate' ? (v > 0 ? 1 : 0) : 1 / (1 + Math.pow(10, -v / 400));
    if (/ b /.test(fen)) p = 1 - p;
    return p;
  }
  quit() {
    this.quitting = true;
    this.send('quit');
  }
}

const out = new Array(lines.length);
let next = 0;
let done = 0;
const start = Date.now();
async function worker() {
  const engine = new Engine();
  await engine.start();
  while (next < lines.length) {
    const i = next++;
    const p = await engine.score(lines[i].fen);
    if (p !== null) out[i] = `${lines[i].fen} [${(MIX * lines[i].result + (1 - MIX) * p).toFixed(3)}]`;
    if (++done % 10000 === 0)
      console.log(`${done} of ${lines.length} positions, ${((Date.now() - start) / 1000).toFixed(0)} s`);
  }
  engine.quit();
}
await Promise.all(Array.from({ length: JOBS }, worker));
const text = out.filter((l) => l !== undefined);
fs.writeFileSync(OUT, text.join('\n') + (text.length ? '\n' : ''));
console.log(
  `${text.length} positions labelled (depth ${DEPTH}, mix ${MIX}), ${skipped} lines skipped, ` +
    `${((Date.now() - start) / 1000).toFixed(0)} s`,
);
