#!/usr/bin/env bash
# CI check of the Debian packages, without root rights: builds them (reusing the default
# build), checks their contents and control fields, runs lintian and systemd-analyze, tries
# the maintainer scripts on an unpacked tree, and starts the installed terminal against the
# installed reference server under Xvfb until its main screen is up.
#
#   bash scripts/check-package.sh
# Leaves build/packages/check-screenshot.png behind.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

fail() {
  echo "check-package: FAILED: $*" >&2
  exit 1
}
step() { echo "check-package: $*"; }

# Runs the terminal installed in the tree $1 (called again by itself under xvfb-run).
if [ "${1:-}" = --run-installed ]; then
  TREE=$2
  WORK=$3
  APP=$TREE/opt/zorbenu
  wait_for() {
    local i
    for i in $(seq 1 "$2"); do
      if eval "$1"; then return 0; fi
      sleep 0.2
    done
    return 1
  }
  # The server's clock is this machine's own: the terminal must not set it.
  (cd "$WORK" && exec "$APP/Zorbenu" --windowed --keep-clock >"$WORK/terminal.out" 2>&1) &
  terminal=$!
  trap 'kill "$terminal" 2>/dev/null || true' EXIT
  log() { cat "$APP"/log/*.log 2>/dev/null || true; }
  wait_for 'log | grep -q "frmMain.SetActiveMeal"' 150 ||
    { log | tail -n 20; cat "$WORK/terminal.out"; fail "the installed terminal never reached its main screen"; }
  # A card from the installed virtual reader: the ordered-food queue asks for the diner's orders.
  echo 1000000001 >"$WORK/cards"
  wait_for 'log | grep -q "food/orders.actual?"' 100 ||
    { log | tail -n 20; fail "the card presented on the installed virtual reader was not served"; }
  sleep 1
  kill -0 "$terminal" 2>/dev/null || fail "the installed terminal ended by itself"
  # Error lines begin with "!!": a missing library, plugin or device shows up there.
  ! log | grep -- '!!' || fail "the installed terminal logged errors"
  xwd -root -silent | convert xwd:- "$ROOT/build/packages/check-screenshot.png"
  exit 0
fi

bash scripts/bootstrap.sh
packages=$(bash scripts/package.sh)
mapfile -t DEBS <<<"$packages"
TERMINAL_DEB=$(printf '%s\n' "${DEBS[@]}" | grep '/zorbenu_')
TESTBENCH_DEB=$(printf '%s\n' "${DEBS[@]}" | grep '/zorbenu-testbench_')
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
ARCH=$(dpkg --print-architecture)

WORK=$(mktemp -d)
SERVER_PID=""
READER_PID=""
cleanup() {
  for pid in $READER_PID $SERVER_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exec 3>&- 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# --- Contents and control fields -------------------------------------------------------
step "contents and control fields of $(basename "$TERMINAL_DEB") and $(basename "$TESTBENCH_DEB")"
contents() { dpkg-deb -c "$1" | awk '{print $1, $NF}'; }
has() { grep -qx -- "$2" <<<"$1" || fail "$3"; }
lacks() { ! grep -q -- "$2" <<<"$1" || fail "$3"; }
terminal_files=$(contents "$TERMINAL_DEB")
testbench_files=$(contents "$TESTBENCH_DEB")
has "$terminal_files" '-rwxr-xr-x ./opt/zorbenu/Zorbenu' "the program is not ./opt/zorbenu/Zorbenu, executable"
has "$terminal_files" '-rw-r--r-- ./opt/zorbenu/Zorbenu.ini.sample' "no sample configuration"
has "$terminal_files" '-rw-r--r-- ./lib/systemd/system/zorbenu.service' "no kiosk service"
has "$terminal_files" '-rw-r--r-- ./usr/share/doc/zorbenu/examples/99-zorbenu-reader.rules' \
  "no udev rule example"
has "$terminal_files" '-rw-r--r-- ./usr/share/doc/zorbenu/copyright' "no copyright file"
# A shipped Zorbenu.ini would be replaced by every upgrade of the package.
lacks "$terminal_files" 'Zorbenu\.ini$' "the package ships Zorbenu.ini itself"
lacks "$terminal_files" 'zorbenu-refserver\|zorbenu-virtualreader' "test-bench tools on the terminal"
has "$testbench_files" '-rwxr-xr-x ./opt/zorbenu/tools/zorbenu-refserver' "no reference server"
has "$testbench_files" '-rwxr-xr-x ./opt/zorbenu/tools/zorbenu-virtualreader' "no virtual reader"
lacks "$testbench_files" 'opt/zorbenu/Zorbenu' "the terminal in the test-bench package"

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$TERMINAL_DEB" "$TESTBENCH_DEB"; do
  [ "$(field "$deb" Version)" = "$VERSION" ] || fail "$deb: Version is not the project's $VERSION"
  [ "$(field "$deb" Architecture)" = "$ARCH" ] || fail "$deb: Architecture is not $ARCH"
  [ -n "$(field "$deb" Maintainer)" ] || fail "$deb: no Maintainer"
done
[ "$(field "$TERMINAL_DEB" Package)" = zorbenu ] || fail "the terminal's package is not named zorbenu"
[ "$(field "$TESTBENCH_DEB" Package)" = zorbenu-testbench ] || fail "no package zorbenu-testbench"
depends=$(field "$TERMINAL_DEB" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for dependency in libqt6widgets6 libcurl4 libzip4 cage xwayland qt6-wayland adduser libpam-systemd; do
  grep -qx "$dependency" <<<"$depends" || fail "zorbenu does not depend on $dependency"
done
grep -q libsqlite3 <<<"$(field "$TESTBENCH_DEB" Depends)" ||
  fail "zorbenu-testbench does not depend on SQLite (shared library dependencies missing)"

# --- lintian ------------------------------------------------------------------------------
step "lintian"
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$TERMINAL_DEB" "$TESTBENCH_DEB" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_out" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (above)"

# --- The unpacked tree --------------------------------------------------------------------
TREE=$WORK/root
mkdir -p "$TREE"
dpkg-deb -x "$TERMINAL_DEB" "$TREE"
dpkg-deb -x "$TESTBENCH_DEB" "$TREE"
APP=$TREE/opt/zorbenu

if command -v systemd-analyze >/dev/null; then
  step "systemd-analyze verify"
  # It only warns about unknown keys and missing programs; any remark fails the check.
  verify_out=$(systemd-analyze verify "$TREE/lib/systemd/system/zorbenu.service" 2>&1) ||
    fail "systemd-analyze verify rejects the unit: $verify_out"
  [ -z "$verify_out" ] || fail "systemd-analyze verify: $verify_out"
  # systemd's own reading of the sandbox: the one right is setting the clock.
  security=$(systemd-analyze security --offline=true --no-pager \
    "$TREE/lib/systemd/system/zorbenu.service" 2>&1) || true
  for granted in 'NoNewPrivileges=' 'ProtectSystem= .*strict' 'PrivateTmp=' 'User=/DynamicUser=.*non-root'; do
    grep -q "^✓ $granted" <<<"$security" || fail "systemd-analyze security: not ✓ $granted"
  done
  rights=$(grep '^✗ CapabilityBoundingSet=' <<<"$security" | awk '{print $2}')
  [ "$rights" = 'CapabilityBoundingSet=~CAP_SYS_TIME' ] ||
    fail "the unit grants other rights than setting the clock: $rights"
else
  step "systemd-analyze is not installed: the unit is not verified"
fi
unit=$TREE/lib/systemd/system/zorbenu.service
grep -q '^ExecStart=.* /opt/zorbenu/Zorbenu$' "$unit" || fail "the unit does not start /opt/zorbenu/Zorbenu"
grep -qx 'ReadWritePaths=/opt/zorbenu' "$unit" || fail "the unit does not let the program folder be written"

# The maintainer scripts on the tree, with the system-changing commands replaced by stubs
# that write down how they were called.
step "maintainer scripts on the unpacked tree"
CONTROL=$WORK/control
STUBS=$WORK/stubs
CALLS=$WORK/calls
mkdir -p "$CONTROL" "$STUBS"
dpkg-deb -e "$TERMINAL_DEB" "$CONTROL"
for command in adduser chown deb-systemd-helper deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$CALLS" >"$STUBS/$command"
done
# A machine without the user zorbenu.
printf '#!/bin/sh\nexit 2\n' >"$STUBS/getent"
printf '#!/bin/sh\necho zorbenu\n' >"$STUBS/id"
printf '#!/bin/sh\ndpkg-deb -c "%s" | awk '\''{print substr($NF, 2)}'\'' | sed '\''s|/$||'\''\n' \
  "$TERMINAL_DEB" >"$STUBS/dpkg-query"
chmod +x "$STUBS"/*
maintainer() { DPKG_ROOT=$TREE PATH=$STUBS:$PATH sh "$CONTROL/$1" "${@:2}"; }

maintainer postinst configure
cmp -s "$APP/Zorbenu.ini.sample" "$APP/Zorbenu.ini" || fail "installing did not make Zorbenu.ini from the sample"
[ -d "$APP/log" ] || fail "installing did not make the log folder"
grep -q '^adduser --system .* zorbenu$' "$CALLS" || fail "installing did not create the system user"
grep -qx 'adduser zorbenu dialout' "$CALLS" || fail "the user zorbenu is not put into dialout"
grep -qx "chown -h zorbenu:zorbenu $APP/Zorbenu" "$CALLS" || fail "the program is not given to zorbenu"
grep -qx "chown -h zorbenu:zorbenu $APP" "$CALLS" || fail "the program folder is not given to zorbenu"
grep -q "zorbenu-refserver" "$CALLS" && fail "the test-bench tools are given to zorbenu"
grep -qx 'deb-systemd-helper enable zorbenu.service' "$CALLS" || fail "installing does not enable the unit"

# An upgrade unpacks the new files and configures again; the administrator's settings stay.
echo 'ServerIP=canteen.example' >>"$APP/Zorbenu.ini"
dpkg-deb -x "$TERMINAL_DEB" "$TREE"
maintainer postinst configure "$VERSION"
grep -qx 'ServerIP=canteen.example' "$APP/Zorbenu.ini" || fail "an upgrade replaced Zorbenu.ini"

maintainer postrm remove
[ -f "$APP/Zorbenu.ini" ] || fail "removing the package (without purge) deleted Zorbenu.ini"
mkdir -p "$APP/log" && touch "$APP/log/Zorbenu_20240513.log"
maintainer postrm purge
[ ! -e "$APP/Zorbenu.ini" ] && [ ! -e "$APP/log" ] || fail "purging left Zorbenu.ini or the log"
[ -x "$APP/tools/zorbenu-refserver" ] || fail "purging the terminal took the test-bench tools"

# --- The installed terminal against the installed reference server --------------------------
step "installed terminal under Xvfb against the installed reference server"
"$APP/tools/zorbenu-refserver" --db "$WORK/server.db" --port 0 --demo \
  >"$WORK/server.out" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 50); do
  grep -q '^listening on ' "$WORK/server.out" && break
  sleep 0.2
done
PORT=$(sed -n 's/^listening on //p' "$WORK/server.out")
[ -n "$PORT" ] || fail "the installed reference server did not start: $(cat "$WORK/server.log")"

mkfifo "$WORK/cards"
exec 3<>"$WORK/cards"
"$APP/tools/zorbenu-virtualreader" --link "$WORK/cardreader" --dip <"$WORK/cards" \
  >"$WORK/reader.log" 2>&1 &
READER_PID=$!

# Configured as the README tells an administrator: the sample, with the site's values.
cp "$APP/Zorbenu.ini.sample" "$APP/Zorbenu.ini"
sed -i -e "s/^ServerPort=.*/ServerPort=$PORT/" -e 's/^Canteen=.*/Canteen=01/' \
  -e "s|^CardReaderPort=.*|CardReaderPort=$WORK/cardreader|" -e 's/^CardReaderType=.*/CardReaderType=DIP/' \
  -e 's/^TerminalCode=.*/TerminalCode=T01/' -e "s|^TerminalPsw=.*|TerminalPsw=$(bash scripts/stored-password.sh zorbenu)|" \
  -e 's/^DebugLog=.*/DebugLog=1/' "$APP/Zorbenu.ini"

xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash "$0" --run-installed "$TREE" "$WORK"
[ "$(ls "$APP"/log/*.log | wc -l)" -eq 1 ] || fail "the installed terminal kept no log beside itself"
step "passed (screenshot: build/packages/check-screenshot.png)"
