#!/usr/bin/env bash
# Long fuzzing: each target runs FUZZ_RUNS executions (default 10 million) at low priority,
# one after the other, and its figures go to build-asan/fuzz/long-<target>.log. Arguments pick
# targets (default: all). Expect hours; it shares the machine politely (nice 15).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RUNS=${FUZZ_RUNS:-10000000}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(canteen_documents folder_listing upgrade_archive ini_file card_reader)
fi

cmake --preset asan >/dev/null
cmake --build --preset asan --target "${TARGETS[@]/#/fuzz_}"

WORK=$ROOT/build-asan/fuzz
mkdir -p "$WORK/artifacts"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in "${TARGETS[@]}"; do
  mkdir -p "$WORK/corpus/$target"
  start=$(date +%s)
  if ! nice -n 15 "$WORK/fuzz_$target" -runs="$RUNS" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$WORK/artifacts/$target-" \
    "$WORK/corpus/$target" "$ROOT/fuzz/corpus/$target" >"$WORK/long-$target.log" 2>&1; then
    status=1
    echo "fuzz_$target found a problem; see $WORK/long-$target.log" >&2
  fi
  echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$WORK/long-$target.log" |
    awk '{print $2}') executions in $(($(date +%s) - start)) s, $(grep -E '^stat::peak_rss_mb' \
    "$WORK/long-$target.log" | awk '{print $2}') MB peak"
done
exit $status
