#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Quick when everything is present already.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev libpugixml-dev libssl-dev libzip-dev
  libcpp-httplib-dev libsqlite3-dev openssl zip
  xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core
  dpkg-dev file lintian systemd cage xwayland qt6-wayland adduser
  clang libclang-rt-14-dev faketime sqlite3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
