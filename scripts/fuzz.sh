#!/usr/bin/env bash
# Runs every fuzz target (fuzz/) for a bounded time, starting from its committed seed corpus.
# A crash, a sanitizer report, a failed property check, a hang or runaway memory fails the run;
# the input that caused it is kept in build-asan/fuzz/artifacts/.
#
#   FUZZ_SECONDS   time per target (default 25)
#   arguments      target names to run (default: all), e.g. ini_file card_reader
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_PER_TARGET=${FUZZ_SECONDS:-25}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(canteen_documents folder_listing upgrade_archive ini_file card_reader)
fi

bash scripts/bootstrap.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --target "${TARGETS[@]/#/fuzz_}"

WORK=$ROOT/build-asan/fuzz
mkdir -p "$WORK/artifacts"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${TARGETS[@]}"; do
  # New inputs go to a working corpus outside the tree; the seeds stay as committed.
  mkdir -p "$WORK/corpus/$target"
  echo "== fuzz_$target for ${SECONDS_PER_TARGET}s"
  if ! "$WORK/fuzz_$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$WORK/artifacts/$target-" \
    "$WORK/corpus/$target" "$ROOT/fuzz/corpus/$target" >"$WORK/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$WORK/$target.log"
  fi
  grep -E '^(stat::number_of_executed_units|Done )' "$WORK/$target.log" || tail -n 2 "$WORK/$target.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]} (inputs in $WORK/artifacts)" >&2
  exit 1
fi
