#!/usr/bin/env bash
# Hands out orders on the real terminal (under Xvfb) against the reference server while the
# server misbehaves on a schedule: every third hand-out is answered late (after the server
# recorded it, past the terminal's 10 s time-out), every fifth is dropped after the server
# recorded it. Then compares the terminal's "VYDANÉ" log lines with the orders the server
# has delivered, diner by diner.
#
# Exit status 0 when both agree one to one, 1 when they do not, 2 when the run itself failed.
# Settings from the environment: HANDOUTS (default 60), LATE_MS (default 12000),
# XVFB_DISPLAY (a display number; default: the first free one from 99), BUILD_DIR
# (default build). The run's folder (logs, database, screenshots) is printed and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
HANDOUTS=${HANDOUTS:-60}
LATE_MS=${LATE_MS:-12000}
BUILD=${BUILD_DIR:-$ROOT/build}

if [ "$BUILD" = "$ROOT/build" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target Zorbenu zorbenu-refserver zorbenu-virtualreader >/dev/null
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/fault-handouts.XXXXXX")
echo "Run folder: $WORK"

. scripts/run-support.sh

fail() {
  echo "$1" >&2
  exit 2
}

"$BUILD/tools/refserver/zorbenu-refserver" --db "$WORK/server.db" --port 0 --demo \
  >"$WORK/server.out" 2>"$WORK/server.log" &
SERVER_PID=$!
wait_for "grep -q '^listening on ' '$WORK/server.out'" || fail "The reference server did not start."
PORT=$(sed -n 's/^listening on //p' "$WORK/server.out")
CONTROL="http://127.0.0.1:$PORT/control"

# The demo's lunch of canteen 01 is made the period served now, and one diner per hand-out
# gets a card 30000000NN and a lunch order of his own, copied from a demo diner's.
python3 - "$WORK/server.db" "$HANDOUTS" <<'PY'
import datetime, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
count = int(sys.argv[2])
now = datetime.datetime.now()
today = now.date().isoformat()
minute = now.hour * 60 + now.minute
if minute < 30 or minute > 1380:
    sys.exit("run this between 00:30 and 23:00: the served period must not cross midnight")
db.execute("UPDATE meals SET minutes_start = 0, minutes_end = 1 WHERE canteen = '01' AND day = ? AND code <> 'O'", (today,))
db.execute("UPDATE meals SET minutes_start = ?, minutes_end = ?, finished = 0 WHERE canteen = '01' AND day = ? AND code = 'O'",
           (minute - 20, min(minute + 40 + count, 1439), today))
model = db.execute("SELECT id, price, created_at FROM orders WHERE pid = '1001' AND canteen = '01' AND meal = 'O' AND day = ?", (today,)).fetchone()
if not model:
    sys.exit("the demo data holds no lunch of diner 1001 today")
for n in range(1, count + 1):
    pid = "F%03d" % n
    db.execute("INSERT INTO customers (pid, name, canteen, account_type, ordering_self, ordering_others, public_msg, valid_from, valid_to) "
               "SELECT ?, ?, canteen, account_type, ordering_self, ordering_others, '', valid_from, valid_to FROM customers WHERE pid = '1001'",
               (pid, "Skúška %03d" % n))
    db.execute("INSERT INTO cards (card, pid) VALUES (?, ?)", ("30000%05d" % n, pid))
    cursor = db.execute("INSERT INTO orders (day, canteen, meal, pid, ordered_by, card, price, created_at) VALUES (?, '01', 'O', ?, ?, '', ?, ?)",
                        (today, pid, pid, model[1], model[2]))
    db.execute("INSERT INTO order_rows (order_id, position, menu_item, subsidised) "
               "SELECT ?, position, menu_item, subsidised FROM order_rows WHERE order_id = ?", (cursor.lastrowid, model[0]))
db.commit()
PY

mkfifo "$WORK/cards"
exec 3<>"$WORK/cards"
"$BUILD/tools/virtualreader/zorbenu-virtualreader" --link "$WORK/cardreader" --dip \
  <"$WORK/cards" >"$WORK/reader.log" 2>&1 &
READER_PID=$!
wait_for "[ -L '$WORK/cardreader' ]" || fail "The virtual card reader did not start."

cat >"$WORK/Zorbenu.ini" <<EOF
[config]
ServerIP=127.0.0.1
ServerPort=$PORT
Canteen=01
CardReaderPort=$WORK/cardreader
CardReaderType=DIP
TerminalCode=T01
TerminalPsw=$(bash scripts/stored-password.sh zorbenu)
ShowCustomerName=1
DebugLog=1
EOF
cp "$BUILD/src/Zorbenu" "$WORK/Zorbenu"

SCREEN=${XVFB_DISPLAY:-99}
if [ -z "${XVFB_DISPLAY:-}" ]; then
  while [ -e "/tmp/.X$SCREEN-lock" ] || [ -e "/tmp/.X11-unix/X$SCREEN" ]; do
    SCREEN=$((SCREEN + 1))
  done
fi
Xvfb ":$SCREEN" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$SCREEN"
wait_for "[ -e /tmp/.X11-unix/X$SCREEN ]" || fail "Xvfb did not start."

(cd "$WORK" && exec ./Zorbenu --keep-clock) >"$WORK/terminal.out" 2>&1 &
TERMINAL_PID=$!
wait_for "xdotool search --onlyvisible --name 'Food Serving Terminal' >/dev/null 2>&1" 200 ||
  fail "The terminal window did not appear."
WINDOW=$(xdotool search --onlyvisible --name "Food Serving Terminal" | head -n 1)
sleep 3

terminal_log() { cat "$WORK"/log/*.log 2>/dev/null || true; }
count_in_log() { terminal_log | grep -c -- "$1" || true; }
served_requests() { curl -s "$CONTROL/requests" | grep -c -- "$1" || true; }
press() { xdotool windowfocus --sync "$WINDOW" key "$1" 2>/dev/null || true; }

late=0 dropped=0 plain=0
for n in $(seq 1 "$HANDOUTS"); do
  name=$(printf 'Skúška %03d' "$n")
  pid=$(printf 'F%03d' "$n")
  kill -0 "$TERMINAL_PID" 2>/dev/null || fail "The terminal ended during hand-out $n."
  echo "$(printf '30000%05d' "$n")" >&3
  # The panel is there once the diner's orders were asked for.
  if ! wait_for "[ \$(served_requests 'orders.actual?.*pid=$pid') -ge 1 ]" 100; then
    echo "hand-out $n: the terminal did not ask for $pid's orders; skipped"
    continue
  fi
  sleep 0.5
  if [ $((n % 5)) -eq 0 ]; then
    curl -s "$CONTROL/drop?count=1&command=order.deliver" >/dev/null
    dropped=$((dropped + 1))
  elif [ $((n % 3)) -eq 0 ]; then
    curl -s "$CONTROL/late?ms=$LATE_MS&count=1&command=order.deliver" >/dev/null
    late=$((late + 1))
  else
    plain=$((plain + 1))
  fi
  before_ok=$(count_in_log "$name - VYDANÉ")
  before_errors=$(count_in_log "\[order.deliver\]")
  press KP_Add
  if wait_for "[ \$(count_in_log '$name - VYDANÉ') -gt $before_ok ] || [ \$(count_in_log '\[order.deliver\]') -gt $before_errors ]" 150 &&
    [ "$(count_in_log "$name - VYDANÉ")" -gt "$before_ok" ]; then
    continue
  fi
  # An error: the message closes by itself after 5 s, a lost connection is restored within
  # seconds; then the staff cancel the panel, as they do at the counter.
  sleep 7
  press KP_Subtract
  sleep 1
done
xwd -root -silent -display "$DISPLAY" | convert xwd:- "$WORK/screenshot-end.png" 2>/dev/null || true

# The comparison, diner by diner.
SERVER_DELIVERED=$(python3 - "$WORK/server.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
for (name,) in db.execute("SELECT c.name FROM orders o JOIN customers c ON c.pid = o.pid WHERE o.pid LIKE 'F%' AND o.delivered = 1 ORDER BY c.name"):
    print(name)
PY
)
TERMINAL_DELIVERED=$(terminal_log | { grep -o 'Skúška [0-9]* - VYDANÉ' || true; } | sed 's/ - VYDANÉ$//' | sort)
TERMINAL_CANCELLED=$(terminal_log | { grep -o 'Skúška [0-9]* - ZRUŠENÉ' || true; } | sed 's/ - ZRUŠENÉ$//' | sort)
only_server=$(comm -23 <(echo "$SERVER_DELIVERED" | sort -u) <(echo "$TERMINAL_DELIVERED" | sort -u) | grep . || true)
only_terminal=$(comm -13 <(echo "$SERVER_DELIVERED" | sort -u) <(echo "$TERMINAL_DELIVERED" | sort -u) | grep . || true)
twice=$(echo "$TERMINAL_DELIVERED" | uniq -d | grep . || true)
cancelled_but_delivered=$(comm -12 <(echo "$SERVER_DELIVERED" | sort -u) <(echo "$TERMINAL_CANCELLED" | sort -u) | grep . || true)
# The terminal may repeat a hand-out when it decides so; the HTTP layer never may.
sent_twice=$(curl -s "$CONTROL/requests" | grep 'order\.deliver' |
  sed -n 's/.*[?&]id=\([0-9]*\).*/\1/p' | sort | uniq -d | grep . || true)
lines() { if [ -z "$1" ]; then echo 0; else echo "$1" | wc -l; fi; }

{
  echo "Hand-outs: $HANDOUTS ($plain plain, $late answered ${LATE_MS} ms late, $dropped dropped after the work)"
  echo "Delivered on the server: $(lines "$SERVER_DELIVERED")"
  echo "\"VYDANÉ\" in the terminal's log: $(lines "$TERMINAL_DELIVERED")"
  echo "Delivered on the server, not \"VYDANÉ\" in the terminal: $(lines "$only_server")"
  echo "Delivered on the server but \"ZRUŠENÉ\" in the terminal: $(lines "$cancelled_but_delivered")"
  echo "\"VYDANÉ\" in the terminal, not delivered on the server: $(lines "$only_terminal")"
  echo "\"VYDANÉ\" twice for one diner: $(lines "$twice")"
  echo "Orders whose \"order.deliver\" reached the server more than once: $(lines "$sent_twice")"
  if [ -n "$only_server" ]; then echo "  server only: $(echo $only_server)"; fi
  if [ -n "$only_terminal" ]; then echo "  terminal only: $(echo $only_terminal)"; fi
  if [ -n "$twice" ]; then echo "  twice: $(echo $twice)"; fi
} | tee "$WORK/result.txt"

if [ -z "$only_server" ] && [ -z "$only_terminal" ] && [ -z "$twice" ]; then
  echo "RESULT: the terminal and the server agree on every hand-out."
  exit 0
fi
echo "RESULT: the terminal and the server disagree (details in $WORK)."
exit 1
