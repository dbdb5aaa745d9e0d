#!/bin/sh
# Makes docs/screenshot.png again: builds the screenshot tool and runs it on Qt's offscreen
# platform, so no display is needed. BUILD names the build directory (default: build).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2 --target vortelle-screenshot
mkdir -p "$root/docs"
QT_QPA_PLATFORM="offscreen:configfile=$root/tools/screenshot/offscreen.json" \
  "$build/vortelle-screenshot" "$root/docs/screenshot.png"
echo "Wrote $root/docs/screenshot.png"
