#!/usr/bin/env bash
# End-to-end self-upgrade: builds the terminal twice (its own version and the next one), the
# reference server publishes the newer program as a signed ZORBENU_MM_NN.zip, and the older
# terminal, running under Xvfb in a demo-like folder with UpgradeKey set, downloads it,
# checks it, shows the upgrade notice, restarts into the new version and stays there.
#
#   bash scripts/e2e-upgrade.sh            (DISPLAY_NUMBER=N picks the Xvfb display, default 34)
#
# Leaves everything in e2e-upgrade/ (logs, screenshots) and exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WORK=$ROOT/e2e-upgrade
SCREEN=${DISPLAY_NUMBER:-34}

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Zorbenu zorbenu-refserver
OLD_VERSION=$("$ROOT/build/src/Zorbenu" --version)
OLD_MAJOR=${OLD_VERSION%%.*}
OLD_MINOR=$((10#${OLD_VERSION#*.}))
NEW_MINOR=$((OLD_MINOR + 1))
NEW_VERSION=$(printf '%d.%02d' "$OLD_MAJOR" "$NEW_MINOR")
ZIP_NAME=$(printf 'ZORBENU_%02d_%02d.zip' "$OLD_MAJOR" "$NEW_MINOR")
# The same sources built as the next release.
NEW_BUILD=$ROOT/build-e2e-upgrade
cmake -S "$ROOT" -B "$NEW_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORBENU_VERSION="$OLD_MAJOR.$NEW_MINOR" -DZORBENU_BUILD_TESTS=OFF -DZORBENU_BUILD_TOOLS=OFF \
  >/dev/null
cmake --build "$NEW_BUILD" --target Zorbenu
[ "$("$NEW_BUILD/src/Zorbenu" --version)" = "$NEW_VERSION" ]

SERVER_PID=""
XVFB_PID=""
TERMINAL_PID=""
# Terminals the restart script started are found by their program file in this folder.
stop_terminals() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$WORK/terminal/Zorbenu" ]; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}
cleanup() {
  stop_terminals
  for pid in "$TERMINAL_PID" "$SERVER_PID" "$XVFB_PID"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
trap cleanup EXIT

wait_for() { # condition, seconds
  local i
  for i in $(seq 1 $(($2 * 10))); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
screenshot() {
  xwd -root -silent -display ":$SCREEN" | convert xwd:- "$1" && echo "Screenshot: $1"
}

rm -rf "$WORK"
mkdir -p "$WORK/terminal" "$WORK/publish"

# The signing key pair, made the way the README shows.
openssl genpkey -algorithm ed25519 -out "$WORK/upgrade.key" 2>/dev/null
UPGRADE_KEY=$(openssl pkey -in "$WORK/upgrade.key" -pubout -outform DER | base64 -w0)

# The zip holds the new program under the running program's name.
mkdir -p "$WORK/zip"
cp "$NEW_BUILD/src/Zorbenu" "$WORK/zip/Zorbenu"
(cd "$WORK/zip" && zip -q "$WORK/publish/$ZIP_NAME" Zorbenu)

start_server() { # port, zip to publish
  "$ROOT/build/tools/refserver/zorbenu-refserver" --db "$WORK/server.db" --port "$1" --demo \
    --publish "update_ZORBENU:$2" --sign-key "$WORK/upgrade.key" \
    >"$WORK/server.out" 2>>"$WORK/server.log" &
  SERVER_PID=$!
  wait_for "grep -q '^listening on ' '$WORK/server.out'" 10 || fail "the reference server did not start"
  PORT=$(sed -n 's/^listening on //p' "$WORK/server.out")
}
start_server 0 "$WORK/publish/$ZIP_NAME"

cat >"$WORK/terminal/Zorbenu.ini" <<INI
[config]
ServerIP=127.0.0.1
ServerPort=$PORT
Canteen=01
TerminalCode=T01
TerminalPsw=$(bash scripts/stored-password.sh zorbenu)
DebugLog=1
UpgradeKey=$UPGRADE_KEY
INI
cp "$ROOT/build/src/Zorbenu" "$WORK/terminal/Zorbenu"

if [ -e "/tmp/.X11-unix/X$SCREEN" ]; then
  echo "Display :$SCREEN is in use already; using it."
else
  Xvfb ":$SCREEN" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for "[ -e /tmp/.X11-unix/X$SCREEN ]" 10 || fail "Xvfb did not start"
fi
export DISPLAY=":$SCREEN"

echo "Terminal $OLD_VERSION starts; the server offers $ZIP_NAME ($NEW_VERSION), signed."
(cd "$WORK/terminal" && exec ./Zorbenu --keep-clock) >"$WORK/terminal.out" 2>&1 &
TERMINAL_PID=$!
sleep 4
screenshot "$WORK/1-serving-old.png"

# 11.5 s after the start the terminal lists, downloads, checks and installs; the old program
# ends and the restart script shows the notice while it waits.
wait_for "[ -e '$WORK/terminal/Zorbenu.old' ]" 60 || fail "the upgrade was not installed"
wait "$TERMINAL_PID" 2>/dev/null || true
TERMINAL_PID=""
sleep 2
screenshot "$WORK/2-upgrade-notice.png"

LOG_DIR=$WORK/terminal/log
wait_for "grep -q 'frmMain.StartApp ($NEW_VERSION)' '$LOG_DIR'/*.log 2>/dev/null" 30 ||
  fail "the new program did not start (see $LOG_DIR)"
sleep 4
screenshot "$WORK/3-serving-new.png"
# The restart script watches the new program for 30 s, then ends without a rollback.
wait_for "[ ! -e '$WORK/terminal/.upgrade/Zorbenu_update.sh' ]" 45 || fail "the restart script did not end"
[ ! -e "$WORK/terminal/.upgrade/rolled-back" ] || fail "the new program was rolled back"
[ "$(cd "$WORK/terminal" && ./Zorbenu --version)" = "$NEW_VERSION" ] || fail "Zorbenu is not $NEW_VERSION"

echo "Upgraded from $OLD_VERSION to $NEW_VERSION."

# A release that fails at once: installed, rolled back by the restart script, and not
# fetched again that day.
BAD_MINOR=$((NEW_MINOR + 1))
BAD_VERSION=$(printf '%d.%02d' "$OLD_MAJOR" "$BAD_MINOR")
BAD_ZIP=$(printf 'ZORBENU_%02d_%02d.zip' "$OLD_MAJOR" "$BAD_MINOR")
mkdir -p "$WORK/zip-bad"
printf '#!/bin/sh\n[ "$1" = --version ] && { echo %s; exit 0; }\necho "broken release" >&2\nexit 1\n' \
  "$BAD_VERSION" >"$WORK/zip-bad/Zorbenu"
chmod 755 "$WORK/zip-bad/Zorbenu"
(cd "$WORK/zip-bad" && zip -q "$WORK/publish/$BAD_ZIP" Zorbenu)
stop_terminals
kill "$SERVER_PID" && wait "$SERVER_PID" 2>/dev/null || true
start_server "$PORT" "$WORK/publish/$BAD_ZIP"
echo "Terminal $NEW_VERSION starts again; the server offers $BAD_ZIP ($BAD_VERSION), which exits 1."
(cd "$WORK/terminal" && exec ./Zorbenu --keep-clock) >>"$WORK/terminal.out" 2>&1 &
TERMINAL_PID=$!
wait_for "grep -q 'refused today, not downloaded again' '$LOG_DIR'/*.log 2>/dev/null" 90 ||
  fail "the failing release was not rolled back and refused"
[ "$(cd "$WORK/terminal" && ./Zorbenu --version)" = "$NEW_VERSION" ] || fail "Zorbenu is not $NEW_VERSION after the rollback"
[ "$(grep -hc "AppUpgradeGetFile ($BAD_ZIP)" "$LOG_DIR"/*.log)" = 1 ] || fail "$BAD_ZIP was fetched again"
screenshot "$WORK/4-serving-after-rollback.png"

echo
echo "Upgrade lines of the terminal's log:"
grep -hE 'StartApp|GetFile|PerformAppUpgrade: (Launching|Restoring)|rolled back|refused' \
  "$LOG_DIR"/*.log | sed 's/^/  /'
echo
echo "PASSED: the terminal upgraded itself from $OLD_VERSION to $NEW_VERSION (signed zip) and"
echo "rolled $BAD_VERSION back to $NEW_VERSION without fetching it again."
