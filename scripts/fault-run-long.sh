#!/usr/bin/env bash
# The long fault run: an hour of serving at 30 cards a minute (1800 cards), the server killed
# and restarted 30 times, the reader unplugged 6 times, the terminal's memory sampled every 30 s
# into fault-long/memory.csv. Same checks as scripts/fault-run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export FAULT_CARDS=${FAULT_CARDS:-1800}
export FAULT_CARD_SECONDS=${FAULT_CARD_SECONDS:-2}
export FAULT_SERVER_KILLS=${FAULT_SERVER_KILLS:-30}
export FAULT_READER_UNPLUGS=${FAULT_READER_UNPLUGS:-6}
export FAULT_MEMORY_SECONDS=${FAULT_MEMORY_SECONDS:-30}
export FAULT_DIR=${FAULT_DIR:-$PWD/fault-long}
exec bash scripts/fault-run.sh
