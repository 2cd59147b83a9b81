#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each.
#     fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
# New inputs go to BUILD_DIR/corpus/NAME (the seeds in fuzz/corpus/NAME are
# only read); a finding is saved as BUILD_DIR/findings/NAME-* and makes the
# script exit non-zero. To keep a finding as a regression case, fix it and
# copy the file into fuzz/corpus/NAME.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)"
seconds="${2:-60}"
shift 2 2>/dev/null || shift $#
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

failed=0
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== fuzzing $name for ${seconds}s"
  # The seeds first as a check of their own: every regression case must pass.
  if ! "$build/$target" -runs=0 -artifact_prefix="$build/findings/$name-seed-" "$here/corpus/$name" >"$build/$name-seeds.log" 2>&1; then
    echo "!! $name: a seed input fails"; tail -n 40 "$build/$name-seeds.log"; failed=1; continue
  fi
  if ! "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name-" "$work" "$here/corpus/$name" >"$build/$name.log" 2>&1; then
    echo "!! $name: finding"; tail -n 60 "$build/$name.log"; failed=1; continue
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/$name.log" | tail -n 2
done
exit $failed
