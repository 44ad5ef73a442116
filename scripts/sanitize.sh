#!/usr/bin/env bash
# Builds the asan preset (clang, Debug, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs the whole test suite under it. The first report ends the test that caused it, so any
# report fails the run. Extra arguments go to ctest (for example -R Reader).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
QT_QPA_PLATFORM=offscreen ctest --preset asan "$@"
