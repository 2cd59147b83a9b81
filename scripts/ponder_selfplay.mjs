// Self-play with pondering, for the soak: two copies of one engine play
// games at a fast clock, each thinking on the other's time ("go ponder" on
// its predicted reply, then "ponderhit" or "stop"), and every fault is
// counted: crashes (an exit, or a sanitizer report on standard error),
// illegal or malformed moves, time losses and hangs.
//
//   node scripts/ponder_selfplay.mjs --engine PROG --chess-js FILE [--openings FILE]
//        [--games N] [--tc BASE+INC] [--concurrency K] [--threads T] [--hash MB]
//        [--log-dir DIR] [--json FILE] [--trace FILE]
//
// FILE for --chess-js is the ES module of the chess.js rules library (the
// match runner kept beside the project carries one); it judges legality and
// the end of each game.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const ENGINE = option('--engine');
const CHESS_JS = option('--chess-js');
if (!ENGINE || !CHESS_JS) {
  console.error('usage: node ponder_selfplay.mjs --engine PROG --chess-js FILE [options]');
  process.exit(2);
}
const GAMES = Number(option('--games', '200'));
const [BASE_S, INC_S] = option('--tc', '4+0.1').split('+').map(Number);
const CONCURRENCY = Number(option('--concurrency', '2'));
const THREADS = Number(option('--threads', '4'));
const HASH = Number(option('--hash', '16'));
const LOG_DIR = option('--log-dir', fs.mkdtempSync(path.join(os.tmpdir(), 'vormask-soak-')));
const JSON_FILE = option('--json');
const OPENINGS = option('--openings');
const TRACE = option('--trace');  // every line but "info" lines, both ways, with times
const trace = TRACE ? fs.createWriteStream(TRACE) : null;
const MAX_PLIES = 400;      // then the game is scored a draw
const MARGIN_MS = 100;      // an overdraft beyond this loses on time
const STOP_GRACE_MS = 2000; // answer to "stop" before it counts as a hang
const STARTUP_MS = 20000;

const { Chess } = await import(pathToFileURL(path.resolve(CHESS_JS)).href);
fs.mkdirSync(LOG_DIR, { recursive: true });

function loadOpenings() {
  if (!OPENINGS) return ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'];
  return fs
    .readFileSync(OPENINGS, 'utf8')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'))
    .map((l) => l.split(/\s+/).slice(0, 4).join(' ') + ' 0 1');
}

const totals = { games: 0, white: 0, black: 0, draws: 0, crashes: 0, illegal: 0, malformed: 0, time_losses: 0,
  hangs: 0, ponderhits: 0, ponder_misses: 0, moves: 0, faults: [] };

class Engine {
  constructor(name) {
    this.name = name;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vormask-soak-engine-'));
    this.lines = [];
    this.recent = [];  // the last lines both ways, for fault reports
    this.waiters = [];
    this.exited = false;
    this.sanitizerReport = false;
    this.proc = spawn(path.resolve(ENGINE), [], { cwd: this.dir, stdio: ['pipe', 'pipe', 'pipe'] });
    const stderrLog = fs.createWriteStream(path.join(LOG_DIR, `${name}.stderr.log`), { flags: 'a' });
    let pending = '';
    this.proc.stdout.on('data', (chunk) => {
      pending += chunk.toString('latin1');
      let i;
      while ((i = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, i);
        pending = pending.slice(i + 1);
        this.lines.push(line);
        this.remember(`${Math.round(performance.now())} < ${line}`);
        this.wake();
      }
    });
    this.proc.stderr.on('data', (chunk) => {
      const text = chunk.toString('latin1');
      if (/ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|WARNING: ThreadSanitizer/.test(text))
        this.sanitizerReport = true;
      stderrLog.write(text);
    });
    this.proc.stdin.on('error', () => {});
    this.proc.on('exit', () => {
      this.exited = true;
      this.wake();
    });
  }
  wake() {
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }
  remember(text) {
    if (trace && !text.includes('< info')) trace.write(`${this.name} ${text}\n`);
    this.recent.push(text);
    if (this.recent.length > 30) this.recent.shift();
  }
  send(line) {
    this.remember(`${Math.round(performance.now())} > ${line}`);
    if (line.startsWith('go') || line === 'ponderhit') this.lastGo = `${Math.round(performance.now())} > ${line}`;
    if (!this.exited) this.proc.stdin.write(line + '\n');
  }
  // The next line that satisfies test, dropping the lines before it; null on
  // time-out or exit.
  async expect(test, timeoutMs) {
    const deadline = performance.now() + timeoutMs;
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        if (test(line)) return line;
      }
      if (this.exited) return null;
      const left = deadline - performance.now();
      if (left <= 0) return null;
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }
  async start() {
    this.send('uci');
    if (!(await this.expect((l) => l === 'uciok', STARTUP_MS))) return false;
    this.send(`setoption name Max Threads value ${THREADS}`);
    this.send('setoption name Dynamic Hash value false');
    this.send(`setoption name Hash value ${HASH}`);
    this.send('setoption name Ponder value true');
    this.send('isready');
    return (await this.expect((l) => l === 'readyok', STARTUP_MS)) !== null;
  }
  kill() {
    if (!this.exited) this.proc.kill('SIGKILL');
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

const BESTMOVE = /^bestmove (\S+)(?: ponder (\S+))?$/;
const MOVE_TEXT = /^[a-h][1-8][a-h][1-8][nbrq]?$/;

function legalMove(chess, text) {
  if (!MOVE_TEXT.test(text)) return null;
  const moves = chess.moves({ verbose: true });
  return moves.find((m) => m.from + m.to + (m.promotion || '') === text) || null;
}

function positionCommand(fen, moves) {
  return `position fen ${fen}` + (moves.length ? ` moves ${moves.join(' ')}` : '');
}

async function playGame(index, openings, engines) {
  const fen = openings[index % openings.length];
  const chess = new Chess(fen);
  const moves = [];
  const clock = { w: BASE_S * 1000, b: BASE_S * 1000 };
  const colourOf = { w: engines[index % 2], b: engines[(index + 1) % 2] };
  for (const e of engines) {
    e.pondering = false;
    e.send('ucinewgame');
    e.send('isready');
    if (!(await e.expect((l) => l === 'readyok', STARTUP_MS))) return fault('hang', e, 'no readyok before the game');
  }

  function fault(kind, engine, detail) {
    totals[kind === 'crash' ? 'crashes' : kind === 'hang' ? 'hangs' : kind === 'time' ? 'time_losses' : kind]++;
    totals.faults.push({ game: index + 1, kind, engine: engine.name, detail, moves: moves.join(' '),
      last_go: engine.lastGo, last_lines: engine.recent.slice() });
    return { result: 'fault', kind };
  }
  // Ends a ponder search whose prediction missed: its best move must come.
  async function endPonder(engine) {
    engine.send('stop');
    const line = await engine.expect((l) => l.startsWith('bestmove'), STOP_GRACE_MS);
    engine.pondering = false;
    return line;
  }

  for (let ply = 0; ply < MAX_PLIES; ply++) {
    const side = chess.turn();
    const mover = colourOf[side];
    const goWords = `wtime ${Math.max(0, Math.round(clock.w))} btime ${Math.max(0, Math.round(clock.b))} ` +
      `winc ${INC_S * 1000} binc ${INC_S * 1000}`;
    let started;
    if (mover.pondering && mover.ponderMove === moves[moves.length - 1]) {
      mover.send('ponderhit');
      mover.pondering = false;
      totals.ponderhits++;
      started = performance.now();
    } else {
      if (mover.pondering) {
        totals.ponder_misses++;
        if (!(await endPonder(mover))) return fault(mover.exited ? 'crash' : 'hang', mover, 'no answer to stop');
      }
      mover.send(positionCommand(fen, moves));
      mover.send(`go ${goWords}`);
      started = performance.now();
    }
    let line = await mover.expect((l) => l.startsWith('bestmove'), clock[side] + MARGIN_MS + 1000);
    if (line === null && !mover.exited) {
      mover.send('stop');
      line = await mover.expect((l) => l.startsWith('bestmove'), STOP_GRACE_MS);
      if (line === null && !mover.exited) return fault('hang', mover, 'no best move, no answer to stop');
      if (line !== null) return fault('time', mover, 'answered only to stop');
    }
    if (line === null) return fault('crash', mover, 'the engine exited');
    const elapsed = performance.now() - started;
    clock[side] -= elapsed;
    if (clock[side] < -MARGIN_MS) return fault('time', mover, `clock ${Math.round(clock[side])} ms`);
    clock[side] += INC_S * 1000;

    const match = BESTMOVE.exec(line);
    if (!match) return fault('malformed', mover, line);
    const move = legalMove(chess, match[1]);
    if (!move) return fault('illegal', mover, line);
    chess.move(move);
    moves.push(match[1]);
    totals.moves++;
    if (chess.isGameOver()) break;

    // Think on the opponent's time about the predicted reply.
    const predicted = match[2];
    if (predicted !== undefined) {
      if (!legalMove(chess, predicted)) return fault('illegal', mover, `ponder move in: ${line}`);
      const clockAfter = `wtime ${Math.round(clock.w)} btime ${Math.round(clock.b)} winc ${INC_S * 1000} binc ${INC_S * 1000}`;
      mover.send(positionCommand(fen, [...moves, predicted]));
      mover.send(`go ponder ${clockAfter}`);
      mover.pondering = true;
      mover.ponderMove = predicted;
    }
  }
  for (const e of engines)
    if (e.pondering && !(await endPonder(e))) return fault(e.exited ? 'crash' : 'hang', e, 'no answer to stop');
  if (chess.isCheckmate()) return { result: chess.turn() === 'w' ? 'black' : 'white' };
  return { result: 'draw' };
}

async function slot(k, openings, next) {
  let engines = null;
  for (;;) {
    const index = next();
    if (index === null) break;
    if (!engines) {
      engines = [new Engine(`slot${k}-a`), new Engine(`slot${k}-b`)];
      for (const e of engines)
        if (!(await e.start())) {
          totals.hangs++;
          totals.faults.push({ game: index + 1, kind: 'startup', engine: e.name });
        }
    }
    const outcome = await playGame(index, openings, engines);
    totals.games++;
    for (const e of engines)
      if (e.sanitizerReport) {
        totals.crashes++;
        totals.faults.push({ game: index + 1, kind: 'sanitizer', engine: e.name, detail: 'see its stderr log' });
        e.sanitizerReport = false;
      }
    if (outcome.result === 'white') totals.white++;
    else if (outcome.result === 'black') totals.black++;
    else if (outcome.result === 'draw') totals.draws++;
    const done = totals.games;
    console.log(`game ${index + 1}: ${outcome.result}${outcome.kind ? ' (' + outcome.kind + ')' : ''}  [${done}/${GAMES}]`);
    // A faulted engine is replaced for the next game.
    if (outcome.result === 'fault' || engines.some((e) => e.exited)) {
      for (const e of engines) e.kill();
      engines = null;
    }
  }
  if (engines) for (const e of engines) {
    e.send('quit');
    await new Promise((r) => setTimeout(r, 200));
    if (!e.exited) {
      totals.hangs++;
      totals.faults.push({ kind: 'quit', engine: e.name, detail: 'did not exit on quit' });
    }
    e.kill();
  }
}

const openings = loadOpenings();
let issued = 0;
const next = () => (issued < GAMES ? issued++ : null);
const started = performance.now();
await Promise.all(Array.from({ length: CONCURRENCY }, (_, k) => slot(k, openings, next)));
totals.seconds = Math.round((performance.now() - started) / 1000);
const summary = { ...totals, faults: totals.faults.length };
console.log(`\nponder self-play: ${JSON.stringify(summary)}`);
for (const f of totals.faults) console.log('fault:', JSON.stringify(f));
if (JSON_FILE) fs.writeFileSync(JSON_FILE, JSON.stringify(totals, null, 2));
const clean = totals.crashes + totals.illegal + totals.malformed + totals.time_losses + totals.hangs === 0;
process.exit(clean ? 0 : 1);
