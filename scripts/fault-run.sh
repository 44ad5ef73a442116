#!/usr/bin/env bash
# Fault-injection run: the real terminal under Xvfb against the reference server and the virtual
# card reader, driven like a serving counter (cards, "+" to hand out, "-" to cancel, free sales
# picked on the screen) while the server is killed and restarted, the reader sends noise and is
# unplugged and plugged in again. At the end every "VYDANÉ" the terminal logged must match one
# delivered order or sale on the server and the reverse, no process may have crashed and the
# terminal must have stayed idle between cards. Exit status 0 only when all of that holds.
#
# Settings (environment):
#   FAULT_CARDS          cards presented (default 100)
#   FAULT_SERVER_KILLS   server kills and restarts spread over the session (default 10)
#   FAULT_READER_UNPLUGS reader unplugs spread over the session (default 3)
#   FAULT_CARD_SECONDS   time one card may take at least; 2 gives 30 cards a minute (default 0)
#   FAULT_MEMORY_SECONDS sample the terminal's memory this often into memory.csv (default 0: off)
#   FAULT_BUILD_DIR      build folder with the terminal and the tools (default build/, built here)
#   FAULT_DIR            working folder, kept afterwards (default fault/)
#   FAULT_DISPLAY        X display number for an Xvfb of our own (default: xvfb-run picks one)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Without a display number of its own the run takes a free one through xvfb-run.
if [ -z "${FAULT_DISPLAY:-}" ] && [ -z "${FAULT_UNDER_XVFB:-}" ]; then
  bash scripts/bootstrap.sh
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    env FAULT_UNDER_XVFB=1 bash "$ROOT/scripts/fault-run.sh" "$@"
fi

CARDS=${FAULT_CARDS:-100}
SERVER_KILLS=${FAULT_SERVER_KILLS:-10}
READER_UNPLUGS=${FAULT_READER_UNPLUGS:-3}
CARD_SECONDS=${FAULT_CARD_SECONDS:-0}
MEMORY_SECONDS=${FAULT_MEMORY_SECONDS:-0}
OUT=${FAULT_DIR:-$ROOT/fault}
# A terminal that uses more than this share of one core while it waits for the next card spins
# (waiting, it repaints its clock once a second: a few per cent on a loaded machine).
IDLE_CPU_LIMIT_PERCENT=20
# The admin screen closes by itself after this many seconds and opens the reader port again.
ADMIN_CLOSE_SECONDS=3

if [ -n "${FAULT_BUILD_DIR:-}" ]; then
  BUILD=$FAULT_BUILD_DIR
else
  bash scripts/bootstrap.sh
  BUILD=$ROOT/build
  cmake --preset default >/dev/null
  cmake --build --preset default --target Zorbenu zorbenu-refserver zorbenu-virtualreader
fi

rm -rf "$OUT"
mkdir -p "$OUT"
# The terminal runs on the machine's day at a fixed lunch time (faketime, for this process only;
# the machine's clock is never touched), and the server's clock is fixed to the same moment, so
# the run serves lunch whatever the hour it starts.
DAY=$(date +%F)
START_TIME="$DAY 11:05:00"

SERVER_PID=""
READER_PID=""
TERMINAL_PID=""
XVFB_PID=""
MEMORY_PID=""
SERVER_CRASHES=0
READER_CRASHES=0
FAILURES=()

fail() {
  FAILURES+=("$1")
  echo "FAIL: $1" >&2
}

stop_pid() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# faketime runs the program as its child.
terminal_process() {
  local child
  child=$(pgrep -P "$TERMINAL_PID" 2>/dev/null | head -n 1 || true)
  echo "${child:-$TERMINAL_PID}"
}

cleanup() {
  stop_pid "$MEMORY_PID"
  if [ -n "$TERMINAL_PID" ]; then
    local child
    child=$(terminal_process)
    if [ "$child" != "$TERMINAL_PID" ]; then kill "$child" 2>/dev/null || true; fi
  fi
  stop_pid "$TERMINAL_PID"
  stop_pid "$READER_PID"
  stop_pid "$SERVER_PID"
  stop_pid "$XVFB_PID"
  exec 3>&- 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to ten seconds for a condition, or as many tenths of a second as the second argument.
wait_for() {
  local i
  for i in $(seq 1 "${2:-100}"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# --- reference server ---------------------------------------------------------------------
PORT=0
start_server() {
  local extra=("$@")
  "$BUILD/tools/refserver/zorbenu-refserver" --db "$OUT/server.db" --port "$PORT" \
    --clock "$DAY 11:05" "${extra[@]}" >"$OUT/server.out" 2>>"$OUT/server.log" &
  SERVER_PID=$!
  if ! wait_for "grep -q '^listening on ' '$OUT/server.out'"; then
    echo "The reference server did not start; see $OUT/server.log" >&2
    exit 1
  fi
  PORT=$(sed -n 's/^listening on //p' "$OUT/server.out")
}

# A server that died before we killed it crashed.
kill_server() {
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    SERVER_CRASHES=$((SERVER_CRASHES + 1))
  fi
  kill -9 "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
}

start_server --demo
# Enough open lunch orders for the session: each diner with a lunch order today gets copies
# of it, so most cards queue panels to hand out or cancel. Capped: the terminal looks up the
# diner of every servable order on each card, so hundreds of copies would make every card
# slow. A long run that uses them up goes on with no-order panels and free sales.
COPIES=$((CARDS / 10 + 2))
if ((COPIES > 20)); then COPIES=20; fi
sqlite3 "$OUT/server.db" >/dev/null <<SQL
CREATE TEMP TABLE lunch AS
  SELECT id FROM orders
  WHERE day = '$DAY' AND canteen = '01' AND meal = 'O' AND storno = 0 AND delivered = 0;
WITH RECURSIVE copy(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM copy WHERE n < $COPIES)
INSERT INTO orders (day, canteen, meal, pid, ordered_by, card, price, created_at)
  SELECT o.day, o.canteen, o.meal, o.pid, o.ordered_by, o.card, o.price, o.created_at || '#' || o.id
  FROM orders o, copy WHERE o.id IN (SELECT id FROM lunch);
INSERT INTO order_rows (order_id, position, menu_item, subsidised)
  SELECT c.id, r.position, r.menu_item, r.subsidised
  FROM orders c JOIN order_rows r ON r.order_id = CAST(substr(c.created_at, instr(c.created_at, '#') + 1) AS INTEGER)
  WHERE instr(c.created_at, '#') > 0;
UPDATE orders SET created_at = substr(created_at, 1, instr(created_at, '#') - 1)
  WHERE instr(created_at, '#') > 0;
SQL
sqlite3 "$OUT/server.db" "SELECT id FROM orders WHERE delivered = 1" >"$OUT/delivered-before.txt"

# --- virtual display and card reader ----------------------------------------------------------
if [ -z "${FAULT_UNDER_XVFB:-}" ]; then
  Xvfb ":$FAULT_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$FAULT_DISPLAY"
  if ! wait_for "[ -e /tmp/.X11-unix/X$FAULT_DISPLAY ]"; then
    echo "Xvfb did not start; see $OUT/xvfb.log" >&2
    exit 1
  fi
fi

mkfifo "$OUT/cards"
exec 3<>"$OUT/cards"
start_reader() {
  "$BUILD/tools/virtualreader/zorbenu-virtualreader" --link "$OUT/cardreader" --dip \
    <"$OUT/cards" >>"$OUT/reader.log" 2>&1 &
  READER_PID=$!
  if ! wait_for "[ -L '$OUT/cardreader' ]"; then
    echo "The virtual card reader did not start; see $OUT/reader.log" >&2
    exit 1
  fi
}
start_reader

# --- terminal ---------------------------------------------------------------------------------
cat >"$OUT/Zorbenu.ini" <<EOF
[config]
ServerIP=127.0.0.1
ServerPort=$PORT
ServerHTTPS=0
Canteen=01
CardReaderPort=$OUT/cardreader
CardReaderType=DIP
TerminalCode=T01
TerminalPsw=$(bash scripts/stored-password.sh zorbenu)
ShowCustomerName=1
AutoCloseTimeout=$ADMIN_CLOSE_SECONDS
DebugLog=1
EOF
cp "$BUILD/src/Zorbenu" "$OUT/Zorbenu"
(cd "$OUT" && FAKETIME_DONT_FAKE_MONOTONIC=1 exec faketime -f "@$START_TIME" ./Zorbenu --keep-clock \
  >"$OUT/terminal.out" 2>&1) &
TERMINAL_PID=$!
# A sanitizer build on a busy machine takes its time to come up.
if ! wait_for "xdotool search --onlyvisible --name 'Food Serving Terminal' >/dev/null 2>&1" 600; then
  echo "The terminal window did not appear; see $OUT/terminal.out" >&2
  exit 1
fi
WINDOW=$(xdotool search --onlyvisible --name "Food Serving Terminal" | head -n 1)
sleep 4

if [ "$MEMORY_SECONDS" -gt 0 ]; then
  (
    echo "seconds,rss_kb"
    start=$(date +%s)
    while kill -0 "$TERMINAL_PID" 2>/dev/null; do
      pid=$(terminal_process)
      echo "$(($(date +%s) - start)),$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)"
      sleep "$MEMORY_SECONDS"
    done
  ) >"$OUT/memory.csv" &
  MEMORY_PID=$!
fi

# FAULT_SCREENSHOTS=1 keeps a picture of the screen at each free sale (for checking the
# coordinates below).
shot() {
  if [ "${FAULT_SCREENSHOTS:-0}" = 1 ]; then
    xwd -root -silent | convert xwd:- "$OUT/screen-$1.png" 2>/dev/null || true
  fi
}

# Without waiting for the focus: while a message dialog is up the main window cannot take it.
# Keypad digits need NumLock under Xvfb, so the free-food view is reached with "/".
key() {
  xdotool windowfocus "$WINDOW" key "$@" 2>/dev/null || true
}

present_card() {
  echo "$1" >&3
}

# Printable noise and runs of control characters, without a card in them: the DIP framing of
# the next card must still give its number, and control characters alone end no card.
noise_burst() {
  local printable control
  printable=$(head -c 200 /dev/urandom | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; i++) if ($i >= 32 && $i != 59 && $i != 63) printf "%02x", $i }')
  control=$(printf '0d0a000d0a0d1b')
  echo "!raw $control" >&3
  echo "!raw $printable" >&3
}

# The terminal has finished a card once its log (DebugLog=1 traces every request) has not
# grown for a second; up to 30 seconds.
wait_until_quiet() {
  local size last i
  last=-1
  for i in $(seq 1 30); do
    size=$(cat "$OUT"/log/*.log 2>/dev/null | wc -c)
    if [ "$size" = "$last" ]; then return 0; fi
    last=$size
    sleep 1
  done
}

# CPU ticks the terminal used over a quiet interval, as a share of one core.
IDLE_SAMPLES=()
idle_cpu_check() {
  local pid ticks_before ticks_after hz=100 seconds=2
  wait_until_quiet
  pid=$(terminal_process)
  ticks_before=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
  sleep "$seconds"
  ticks_after=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
  local percent=$(((ticks_after - ticks_before) * 100 / (hz * seconds)))
  IDLE_SAMPLES+=("$percent")
  if [ "$percent" -gt "$IDLE_CPU_LIMIT_PERCENT" ]; then
    fail "terminal used $percent% CPU while idle ($1)"
  fi
}

# Coordinates on the 1024x768 screen: the logo (double click opens the administration screen)
# and the first dish button of the free-food view.
LOGO_X=60
LOGO_Y=40
DISH_X=145
DISH_Y=170

replug_reader() {
  stop_pid "$READER_PID"
  if ! wait "$READER_PID" 2>/dev/null; then :; fi
  sleep 1
  idle_cpu_check "reader unplugged"
  start_reader
  # The terminal opens its port again when the administration screen closes.
  xdotool mousemove "$LOGO_X" "$LOGO_Y" sleep 0.1 click --repeat 2 --delay 80 1 2>/dev/null || true
  sleep $((ADMIN_CLOSE_SECONDS + 3))
}

CARD_LIST=(1000000001 1000000002 1000000003 1000000006 1000000008 1000000010 1000000004)
kill_every=$(((CARDS + SERVER_KILLS - 1) / (SERVER_KILLS > 0 ? SERVER_KILLS : 1)))
unplug_every=$(((CARDS + READER_UNPLUGS) / (READER_UNPLUGS + 1)))
kills=0
unplugs=0
confirms=0
cancels=0
sales=0
RANDOM=15
SESSION_START=$(date +%s)
for i in $(seq 1 "$CARDS"); do
  card_start=$(date +%s%N)
  card=${CARD_LIST[$((i % ${#CARD_LIST[@]}))]}
  echo "$(date +%T.%N | cut -c1-12) card $i" >>"$OUT/progress.log"
  if ((i % 7 == 0)); then noise_burst; fi
  case $((i % 10)) in
  8 | 9)
    # Free sale: free-food view, card, first dish, confirm, drop what is left, back.
    key KP_Divide
    sleep 0.3
    present_card "$card"
    sleep 1
    shot "free-$i"
    xdotool mousemove "$DISH_X" "$DISH_Y" sleep 0.1 click 1 2>/dev/null || true
    sleep 0.3
    key KP_Add
    sales=$((sales + 1))
    sleep 0.8
    key KP_Subtract
    key Return
    ;;
  6 | 7)
    key Return
    present_card "$card"
    sleep 1
    key KP_Subtract
    cancels=$((cancels + 1))
    ;;
  *)
    key Return
    present_card "$card"
    sleep 1
    key KP_Add
    confirms=$((confirms + 1))
    ;;
  esac
  sleep 0.3

  if ((SERVER_KILLS > 0 && i % kill_every == 0 && kills < SERVER_KILLS)); then
    # Killed at a random moment of the next card's requests, down for one to four seconds.
    kills=$((kills + 1))
    key Return
    present_card "${CARD_LIST[0]}"
    sleep "0.$((RANDOM % 9))"
    kill_server
    sleep $((1 + RANDOM % 3))
    echo "$(date +%T.%N | cut -c1-12) server restart $kills" >>"$OUT/progress.log"
    start_server
  fi
  if ((READER_UNPLUGS > 0 && i % unplug_every == 0 && unplugs < READER_UNPLUGS)); then
    unplugs=$((unplugs + 1))
    replug_reader
  fi
  if ((i % 10 == 5)); then idle_cpu_check "after card $i"; fi
  if ! kill -0 "$TERMINAL_PID" 2>/dev/null; then
    fail "the terminal ended during the session (after card $i)"
    break
  fi
  if ! kill -0 "$READER_PID" 2>/dev/null; then
    READER_CRASHES=$((READER_CRASHES + 1))
    start_reader
  fi
  # A long run keeps to its pace of cards.
  if [ "$CARD_SECONDS" != 0 ]; then
    elapsed_ms=$((($(date +%s%N) - card_start) / 1000000))
    rest_ms=$((CARD_SECONDS * 1000 - elapsed_ms))
    if ((rest_ms > 0)); then sleep "$((rest_ms / 1000)).$(printf '%03d' $((rest_ms % 1000)))"; fi
  fi
done
SESSION_SECONDS=$(($(date +%s) - SESSION_START))
sleep 3
xwd -root -silent | convert xwd:- "$OUT/screen-end.png" 2>/dev/null || true

# --- verdict ----------------------------------------------------------------------------------
if ! kill -0 "$TERMINAL_PID" 2>/dev/null; then
  fail "the terminal is not running at the end"
fi
if ! kill -0 "$SERVER_PID" 2>/dev/null; then
  SERVER_CRASHES=$((SERVER_CRASHES + 1))
fi
if ((SERVER_CRASHES > 0)); then fail "the reference server crashed $SERVER_CRASHES times"; fi
if ((READER_CRASHES > 0)); then fail "the virtual reader crashed $READER_CRASHES times"; fi
if grep -q -E 'AddressSanitizer|runtime error:|LeakSanitizer' "$OUT/terminal.out"; then
  fail "the sanitizers reported errors; see $OUT/terminal.out"
fi

LOG=$(ls "$OUT"/log/*.log 2>/dev/null | tail -n 1 || true)
# "dd.mm.yyyy hh:nn:ss.zzz  <meal> <diner> - VYDANÉ": the diner's name identifies the hand-out.
grep -a ' - VYDANÉ' "$LOG" 2>/dev/null | sed -E 's/^[0-9.]+ [0-9:.]+  [^ ]+ (.*) - VYDANÉ.*$/\1/' |
  tr -d '\r' | sort >"$OUT/handouts-terminal.txt" || true
sqlite3 "$OUT/server.db" "SELECT c.name FROM orders o JOIN customers c ON c.pid = o.pid
  WHERE o.delivered = 1 AND o.id NOT IN ($(paste -sd, "$OUT/delivered-before.txt" | sed 's/^$/0/'))" |
  sort >"$OUT/handouts-server.txt"
TERMINAL_HANDOUTS=$(wc -l <"$OUT/handouts-terminal.txt")
SERVER_HANDOUTS=$(wc -l <"$OUT/handouts-server.txt")
if ! diff -u "$OUT/handouts-server.txt" "$OUT/handouts-terminal.txt" >"$OUT/handouts.diff"; then
  fail "hand-outs differ between the server and the terminal's log; see $OUT/handouts.diff"
fi
CANCELLED=$(grep -a -c ' - ZRUŠENÉ' "$LOG" 2>/dev/null || true)
REFUSED=$(grep -a -c -E 'response=|!!' "$LOG" 2>/dev/null || true)

MAX_IDLE=0
for s in "${IDLE_SAMPLES[@]}"; do ((s > MAX_IDLE)) && MAX_IDLE=$s; done
{
  echo "cards presented:        $CARDS in ${SESSION_SECONDS}s (keys: $confirms +, $cancels -, $sales free sales)"
  echo "server kills/restarts:  $kills"
  echo "reader unplugs:         $unplugs, noise bursts: $((CARDS / 7))"
  echo "hand-outs:              terminal log $TERMINAL_HANDOUTS, server $SERVER_HANDOUTS"
  echo "cancellations logged:   $CANCELLED; error lines in the log: $REFUSED"
  echo "idle CPU samples:       ${#IDLE_SAMPLES[@]}, highest ${MAX_IDLE}% of one core"
  if [ -s "$OUT/memory.csv" ]; then
    echo "memory (RSS kB):        first $(sed -n 2p "$OUT/memory.csv" | cut -d, -f2), last $(tail -n 1 "$OUT/memory.csv" | cut -d, -f2)"
  fi
} | tee "$OUT/summary.txt"

if [ ${#FAILURES[@]} -gt 0 ]; then
  echo "Fault run FAILED (${#FAILURES[@]} findings); everything is in $OUT" >&2
  exit 1
fi
echo "Fault run passed; everything is in $OUT"
