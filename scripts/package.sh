#!/usr/bin/env bash
# Builds the Debian packages zorbenu and zorbenu-testbench from the default build folder and
# prints the paths of the .deb files (they land in build/packages/).
#
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default --target Zorbenu zorbenu-refserver zorbenu-virtualreader >&2

OUT=$PWD/build/packages
rm -rf "$OUT"
mkdir -p "$OUT"
# CPack's own working folder stays inside the build folder; only the packages go to OUT.
(cd build && cpack --config CPackConfig.cmake -B "$OUT/cpack" >&2)
mv "$OUT"/cpack/*.deb "$OUT"/
rm -rf "$OUT/cpack"
ls "$OUT"/*.deb
