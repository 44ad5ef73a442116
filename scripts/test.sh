#!/usr/bin/env bash
# Sets up, builds and runs every test. Exit status is non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset default "$@"
