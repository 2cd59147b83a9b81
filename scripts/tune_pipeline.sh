#!/usr/bin/env bash
# The tuning pipeline behind tuned/vormask.cfg, from a fresh clone: labelled
# positions from self-play, labels from a stronger engine's search, the
# evaluation fitted to them, the search keys tuned by games (a stage run
# only when asked for), then verification games against the built-in
# values. docs/tuning.md explains each stage and its times.
#
#   scripts/tune_pipeline.sh [--quick] [--jobs N] [--work DIR] [--build DIR] [STAGE...]
#
# STAGE: data, label, evaltune, gametune, verify (default: data, label,
# evaltune and verify, which make tuned/vormask.cfg as shipped; gametune
# runs only when named, and verify then takes its result).
# --quick runs every stage small (a few minutes in all), to check the
# pipeline rather than to tune. --jobs (default 6) is the number of cores
# each stage may use; --work (default tunedata) holds everything the stages
# write, which is not kept in the repository; --build (default build) is
# the folder with vormask and vormask-tools. The labels and the openings
# need Debian's stockfish (/usr/games/stockfish), the labelling Node.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
jobs=6
work=tunedata
build=build
stages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --jobs) jobs="$2"; shift ;;
    --work) work="$2"; shift ;;
    --build) build="$2"; shift ;;
    data | label | evaltune | gametune | verify) stages+=("$1") ;;
    *) echo "usage: $0 [--quick] [--jobs N] [--work DIR] [--build DIR] [data|label|evaltune|gametune|verify]..." >&2
       exit 2 ;;
  esac
  shift
done
[ ${#stages[@]} -gt 0 ] || stages=(data label evaltune verify)
tools="$build/vormask-tools"
engine="$build/vormask"
[ -x "$tools" ] && [ -x "$engine" ] || { echo "build first: cmake -B $build && cmake --build $build -j" >&2; exit 1; }
mkdir -p "$work"

# Sizes: the full run, and the quick one.
if [ $quick = 1 ]; then
  games=200 depth=5 label_depth=6 iterations=3
  steps=3 step_games=4 check_games=2 tune_tc=1+0.01
  verify_games=20 verify_tc=1+0.01
else
  games=7200 depth=5 label_depth=8 iterations=15
  steps=120 step_games=16 check_games=2 tune_tc=5+0.05
  verify_games=400 verify_tc=10+0.1
fi

stage_time() { echo "== $1: $(( $(date +%s) - $2 )) s"; }

for stage in "${stages[@]}"; do
  start=$(date +%s)
  case $stage in
    data)
      # Positions from the engine's games against itself (8 random plies,
      # then fixed-depth play): six copies whatever --jobs says, since each
      # copy has its own seed and the games would differ with their number.
      "$tools" selfplay "$work/games.txt" --games $games --depth $depth --jobs 6 --seed 12 \
        > "$work/selfplay.log"
      tail -n 1 "$work/selfplay.log"
      ;;
    label)
      # Each position's label: stockfish's expected score at a fixed depth.
      node scripts/label_positions.mjs "$work/games.txt" "$work/labelled.txt" --depth $label_depth --jobs "$jobs" \
        | tail -n 1
      ;;
    evaltune)
      # The evaluation keys fitted to the labels, from the built-in values.
      # Six threads whatever --jobs says: the error sums are split by thread,
      # and another split can round a step's error the other way.
      "$tools" tune "$work/labelled.txt" --threads 6 --iterations $iterations --patience 3 \
        --out "$work/eval.cfg" > "$work/evaltune.log"
      grep -E "^K =|^best|written" "$work/evaltune.log"
      ;;
    gametune)
      # Search keys and the evaluation's weights by games, from the fitted
      # evaluation. A state file that exists is resumed.
      "$tools" gametune --state "$work/gametune.state" --start "$work/eval.cfg" \
        --openings tuned/tune-openings.epd --params "$(cat tuned/gametune-keys.txt)" \
        --tc $tune_tc --steps $steps --games-per-step $step_games --check-games $check_games --seed 1 \
        --concurrency "$jobs" --engine "$engine" --out "$work/tuned.cfg" | tee "$work/gametune.log" | tail -n 2
      ;;
    verify)
      # Whether the run made the shipped file, and its games against the
      # built-in values (the file "default" writes) on openings the tune
      # never played.
      result="$work/eval.cfg"
      [ -f "$work/tuned.cfg" ] && result="$work/tuned.cfg"
      if cmp -s "$result" tuned/vormask.cfg; then
        echo "$result is tuned/vormask.cfg byte for byte"
      else
        echo "$result differs from tuned/vormask.cfg"
      fi
      echo "$result against the built-in values, $verify_games games at $verify_tc:"
      "$tools" games "$result" tests/data/vormask_default.cfg --openings tuned/verify-openings.epd \
        --games $verify_games --tc $verify_tc --concurrency "$jobs" --engine "$engine" 2> "$work/verify.log" \
        | tail -n 1
      tail -n 1 "$work/verify.log"
      ;;
  esac
  stage_time "$stage" "$start"
done
