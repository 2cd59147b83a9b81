#!/usr/bin/env bash
# Soak: hundreds of fast games of the engine against itself, built with
# AddressSanitizer and UndefinedBehaviorSanitizer, four search threads per
# engine, pondering on. Reports crashes (exits and sanitizer reports),
# illegal moves, time losses and hangs; exits non-zero unless all are zero.
#
#     scripts/soak.sh RUNNER_DIR [GAMES] [TC] [CONCURRENCY] [MATCH_GAMES]
#
# RUNNER_DIR holds node_modules/chess.js, the rules library that judges the
# games, and may hold openings.epd (one FEN per line; without it every game
# starts from the start position). A plain folder after "npm install
# chess.js" will do. GAMES games (default 200) are played with pondering by
# scripts/ponder_selfplay.mjs; then MATCH_GAMES more (default 50) are played
# by the UCI match runner RUNNER_DIR/match.mjs, if that folder is one, as an
# independent referee that does not ponder (0 skips them). TC is
# BASE+INC in seconds (default 5+0.1). Keep CONCURRENCY (default 2) games at
# once below the free cores / 8: each game runs two engines of four threads,
# and a loaded machine costs them time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runner="$(cd "${1:?usage: scripts/soak.sh RUNNER_DIR [GAMES] [TC] [CONCURRENCY] [MATCH_GAMES]}" && pwd)"
games="${2:-200}"
tc="${3:-5+0.1}"
concurrency="${4:-2}"
match_games="${5:-50}"
build="${SOAK_BUILD:-$root/build-soak}"
logs="${SOAK_LOGS:-$build/soak-logs}"

echo "== sanitizer build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMASK_SANITIZE=address,undefined \
  -DVORMASK_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VORMASK_JOBS:-$(nproc)}" --target vormask >/dev/null
rm -rf "$logs"
mkdir -p "$logs/a" "$logs/b"
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1

status=0
echo "== $games games with pondering, $tc, four threads, $concurrency at once"
openings=()
[ -f "$runner/openings.epd" ] && openings=(--openings "$runner/openings.epd")
node "$root/scripts/ponder_selfplay.mjs" --engine "$build/vormask" \
  --chess-js "$runner/node_modules/chess.js/dist/esm/chess.js" "${openings[@]}" \
  --games "$games" --tc "$tc" --concurrency "$concurrency" --threads 4 \
  --log-dir "$logs/ponder" --json "$logs/ponder.json" >"$logs/ponder.txt" || status=1
grep '^ponder self-play' "$logs/ponder.txt" || true
grep '^fault' "$logs/ponder.txt" | cut -c1-400 || true

if [ "$match_games" -gt 0 ] && [ ! -f "$runner/match.mjs" ]; then
  echo "!! no match runner in $runner: give MATCH_GAMES 0 to play only the pondering games"
  status=1
elif [ "$match_games" -gt 0 ]; then
  echo "== $match_games games through the match runner (Ponder announced on; it does not ponder)"
  node "$runner/match.mjs" \
    --engine name=vormask-a cmd="$build/vormask" dir="$logs/a" \
    --engine name=vormask-b cmd="$build/vormask" dir="$logs/b" \
    --each "option.Max Threads=4" option.Ponder=true "option.Dynamic Hash=false" option.Hash=16 \
    --tc "$tc" --games "$match_games" --concurrency "$concurrency" --quiet \
    --json "$logs/match.json" --pgn "$logs/match.pgn" --log-dir "$logs/match" >"$logs/match.txt" 2>&1 || status=1
  node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    console.log("match runner: games", r.results.length, "terminations", JSON.stringify(r.terminations),
                "faults", JSON.stringify(r.faultsByEngine));
    const bad = Object.values(r.faultsByEngine || {}).some((f) => Object.values(f).some((n) => n > 0));
    process.exit(bad ? 1 : 0);' "$logs/match.json" || status=1
  if grep -l -E "ERROR: AddressSanitizer|runtime error:" "$logs"/match/*.stderr.log 2>/dev/null; then
    echo "!! sanitizer reports in the match runner's engine logs"; status=1
  fi
fi
echo "== logs in $logs"
exit $status
