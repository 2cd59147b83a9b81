#!/usr/bin/env bash
# The tuning pipeline behind tuned/vormask.cfg, from a fresh clone: labelled
# positions from self-play, labels from a stronger engine's search, the
# evaluation fitted to them; then deeper games played with that first fit,
# labelled by a deeper search, and the evaluation fitted again to those;
# the search keys tuned by games (a stage run only when asked for), then
# verification games against the built-in values. docs/tuning.md explains
# each stage and its times.
#
#   scripts/tune_pipeline.sh [--quick] [--jobs N] [--work DIR] [--build DIR] [STAGE...]
#
# STAGE: data, label, evaltune, data2, label2, evaltune2, gametune, verify
# (default: all but gametune, which make tuned/vormask.cfg as shipped;
# gametune runs only when named, and verify then takes its result).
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
    data | label | evaltune | data2 | label2 | evaltune2 | gametune | verify) stages+=("$1") ;;
    *) echo "usage: $0 [--quick] [--jobs N] [--work DIR] [--build DIR]" \
         "[data|label|evaltune|data2|label2|evaltune2|gametune|verify]..." >&2
       exit 2 ;;
  esac
  shift
done
[ ${#stages[@]} -gt 0 ] || stages=(data label evaltune data2 label2 evaltune2 verify)
tools="$build/vormask-tools"
engine="$build/vormask"
[ -x "$tools" ] && [ -x "$engine" ] || { echo "build first: cmake -B $build && cmake --build $build -j" >&2; exit 1; }
mkdir -p "$work"

# Sizes: the full run, and the quick one.
if [ $quick = 1 ]; then
  games=200 depth=5 label_depth=6 iterations=3
  games2=80 depth2=5 label_depth2=6 iterations2=2
  steps=3 step_games=4 check_games=2 tune_tc=1+0.01
  verify_games=20 verify_tc=1+0.01
else
  games=7200 depth=5 label_depth=8 iterations=30
  games2=3600 depth2=7 label_depth2=10 iterations2=30
  steps=100 step_games=16 check_games=2 tune_tc=3+0.03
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
    data2)
      # Deeper games, played with the first fit: positions nearer to those
      # the tuned engine meets. Eight copies whatever --jobs says, as above.
      "$tools" selfplay "$work/games2.txt" --games $games2 --depth $depth2 --jobs 8 --seed 21 \
        --params "$work/eval.cfg" > "$work/selfplay2.log"
      tail -n 1 "$work/selfplay2.log"
      ;;
    label2)
      node scripts/label_positions.mjs "$work/games2.txt" "$work/labelled2.txt" --depth $label_depth2 \
        --jobs "$jobs" | tail -n 1
      ;;
    evaltune2)
      # The deeper labels alone, a fifth of each made of its game's result
      # (from the rounded label, so the file repeats byte for byte), fitted
      # from the first fit: with the first set joined to them the fit did
      # not leave its start. Six threads whatever --jobs says, as above.
      # The labeller may skip a line it cannot read: the two files are read
      # in step and the positions must match, or the results would go to
      # the wrong positions.
      awk 'function fen(line) { sub(/ [^ ]*$/, "", line); return line }
        NR == FNR { f[FNR] = fen($0); r[FNR] = $NF; next }
        { at++; while (at in f && f[at] != fen($0)) at++
          if (!(at in f)) { print "no game result for " $0 > "/dev/stderr"; exit 1 }
          s = $NF; gsub(/[][]/, "", s); g = r[at]; gsub(/[][]/, "", g)
          $NF = sprintf("[%.3f]", 0.8 * s + 0.2 * g); print }' \
        "$work/games2.txt" "$work/labelled2.txt" > "$work/mixed2.txt" || exit 1
      "$tools" tune "$work/mixed2.txt" --start "$work/eval.cfg" --threads 6 \
        --iterations $iterations2 --patience 3 --out "$work/eval2.cfg" > "$work/evaltune2.log"
      grep -E "^K =|^best|written" "$work/evaltune2.log"
      ;;
    gametune)
      # Search keys and the evaluation's weights by games, from the fitted
      # evaluation. A state file that exists is resumed.
      "$tools" gametune --state "$work/gametune.state" --start "$work/eval2.cfg" \
        --openings tuned/tune-openings.epd --params "$(cat tuned/gametune-keys.txt)" \
        --tc $tune_tc --steps $steps --games-per-step $step_games --check-games $check_games --seed 3 \
        --concurrency "$jobs" --engine "$engine" --out "$work/tuned.cfg" | tee "$work/gametune.log" | tail -n 2
      ;;
    verify)
      # Whether the run made the shipped file, and its games against the
      # built-in values (the file "default" writes) on openings the tune
      # never played.
      result="$work/eval2.cfg"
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
