#!/usr/bin/env bash
# Pictures of the windows into docs/ under a virtual display: builds the
# picture tool, os-admin and the client, then runs the tool (it makes its own
# demo, and at the end checks that the client ends on SIGTERM within 5 s
# with the login dialog and with the main window open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OS_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target os_screenshots os-admin osnovna-sredstva
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/os_screenshots" --out "$root/docs" --admin "$build/src/cli/os-admin" \
  --client "$build/src/app/osnovna-sredstva"
