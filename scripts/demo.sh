#!/usr/bin/env bash
# Runs the terminal on this machine against the reference canteen server and a virtual card
# reader, all three started here and stopped together when the terminal closes.
#
# With a display the terminal opens in a window and card numbers typed on this console are
# presented to it. Without one it runs under Xvfb, presents one card by itself and saves
# demo/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DEMO=$ROOT/demo
SCRIPTED_CARD=1000000001

bash scripts/bootstrap.sh
# DEMO_BUILD_DIR lets a developer run the demo from a build folder of their own.
if [ -n "${DEMO_BUILD_DIR:-}" ]; then
  BUILD=$DEMO_BUILD_DIR
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target Zorbenu zorbenu-refserver zorbenu-virtualreader
else
  BUILD=$ROOT/build
  cmake --preset default >/dev/null
  cmake --build --preset default --target Zorbenu zorbenu-refserver zorbenu-virtualreader
fi

. scripts/run-support.sh

rm -rf "$DEMO"
mkdir -p "$DEMO"

"$BUILD/tools/refserver/zorbenu-refserver" --db "$DEMO/server.db" --port 0 --demo \
  >"$DEMO/server.out" 2>"$DEMO/server.log" &
SERVER_PID=$!
if ! wait_for "grep -q '^listening on ' '$DEMO/server.out'"; then
  echo "The reference server did not start; see $DEMO/server.log" >&2
  exit 1
fi
PORT=$(sed -n 's/^listening on //p' "$DEMO/server.out")

# Cards typed here reach the reader through this pipe; fd 3 keeps it open between cards.
mkfifo "$DEMO/cards"
exec 3<>"$DEMO/cards"
"$BUILD/tools/virtualreader/zorbenu-virtualreader" --link "$DEMO/cardreader" --dip \
  <"$DEMO/cards" >"$DEMO/reader.log" 2>&1 &
READER_PID=$!
if ! wait_for "[ -L '$DEMO/cardreader' ]"; then
  echo "The virtual card reader did not start; see $DEMO/reader.log" >&2
  exit 1
fi

cat >"$DEMO/Zorbenu.ini" <<EOF
[config]
ServerIP=127.0.0.1
ServerPort=$PORT
ServerHTTPS=0
Canteen=01
CardReaderPort=$DEMO/cardreader
CardReaderType=DIP
TerminalCode=T01
TerminalPsw=$(bash scripts/stored-password.sh zorbenu)
AmountReportDays=2
ShowCustomerName=1
DebugLog=1
EOF
# The terminal reads Zorbenu.ini beside its program file, so it runs from a copy in demo/.
cp "$BUILD/src/Zorbenu" "$DEMO/Zorbenu"

echo
echo "Reference server: http://127.0.0.1:$PORT/velkor (terminal T01, password zorbenu; log $DEMO/server.log)"
echo "Virtual card reader: $DEMO/cardreader (DIP framing)"
echo "Cards to present:"
sed -n 's/^demo: card /  /p' "$DEMO/server.out"
echo

present_card() {
  echo "$1" >&3
  echo "Presented card $1"
}

# The terminal is still being completed: when it ends at once, say so instead of failing.
terminal_ended_early() {
  local status=0
  wait "$TERMINAL_PID" || status=$?
  TERMINAL_PID=""
  echo
  echo "The terminal program ended at once (exit status $status)."
  echo "What exists of it started and stopped; its main screen does not run yet."
  local log
  log=$(ls "$DEMO"/log/*.log 2>/dev/null | tail -n 1 || true)
  if [ -n "$log" ]; then
    echo "Last lines of its log $log:"
    tail -n 5 "$log" | sed 's/^/  /'
  fi
  echo "The reference server and the virtual card reader work on their own; for example:"
  echo "  curl 'http://127.0.0.1:$PORT/velkor/food/customer?client=T01&pswd=zorbenu&card=$SCRIPTED_CARD'"
}

start_terminal() {
  # The server's clock is this machine's own: the demo never lets the terminal set it.
  (cd "$DEMO" && exec ./Zorbenu --keep-clock "$@") &
  TERMINAL_PID=$!
  sleep 3
  kill -0 "$TERMINAL_PID" 2>/dev/null
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if ! start_terminal --windowed; then
    terminal_ended_early
    if [ -t 0 ]; then
      read -r -p "Press Enter to stop the server and the reader. " _ || true
    fi
    exit 0
  fi
  echo "Type a card number and press Enter to present it. Close the terminal window to stop."
  while kill -0 "$TERMINAL_PID" 2>/dev/null; do
    if [ -t 0 ] && read -r -t 1 card; then
      [ -n "$card" ] && present_card "$card"
    elif [ ! -t 0 ]; then
      sleep 1
    fi
  done
  wait "$TERMINAL_PID" 2>/dev/null || true
  TERMINAL_PID=""
  echo "The terminal closed; stopping the server and the reader."
  exit 0
fi

# No display: a virtual one, a scripted card and a screenshot.
SCREEN=99
while [ -e "/tmp/.X$SCREEN-lock" ] || [ -e "/tmp/.X11-unix/X$SCREEN" ]; do
  SCREEN=$((SCREEN + 1))
done
Xvfb ":$SCREEN" -screen 0 1024x768x24 -nolisten tcp >"$DEMO/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$SCREEN"
if ! wait_for "[ -e /tmp/.X11-unix/X$SCREEN ]"; then
  echo "Xvfb did not start; see $DEMO/xvfb.log" >&2
  exit 1
fi
echo "No display: running on the virtual display $DISPLAY."

if ! start_terminal; then
  terminal_ended_early
  exit 0
fi
sleep 3
present_card "$SCRIPTED_CARD"
sleep 3
screenshot() {
  if xwd -root -silent -display "$DISPLAY" | convert xwd:- "$1"; then
    echo "$2: $1"
  else
    echo "Could not take a screenshot." >&2
  fi
}
screenshot "$DEMO/screenshot.png" "Screenshot after card $SCRIPTED_CARD"

# The staff hand out the top panel with "+" on the numeric keypad; the server records the
# delivery.
WINDOW=$(xdotool search --onlyvisible --name "Food Serving Terminal" 2>/dev/null | head -n 1 || true)
if [ -n "$WINDOW" ]; then
  xdotool windowfocus --sync "$WINDOW" key KP_Add || echo "xdotool could not send the key." >&2
  sleep 2
  screenshot "$DEMO/screenshot-confirmed.png" "Screenshot after \"+\""
  echo "Deliveries the reference server received:"
  curl -s "http://127.0.0.1:$PORT/control/requests" | grep 'order\.deliver' | sed 's/^/  /' ||
    echo "  none"
else
  echo "The terminal window was not found; no key was sent." >&2
fi
echo "Stopping the terminal, the server and the reader."
