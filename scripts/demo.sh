#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo installation
# (once) and runs the program on it: the client when there is a display and
# a client, otherwise the headless demo job of os-admin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
demo=${OS_DEMO_DIR:-$root/demo}
admin="$root/build/src/cli/os-admin"
if [ ! -f "$demo/installation.ini" ]; then
  "$admin" demo "$demo" --assets "${OS_DEMO_ASSETS:-300}"
fi
client="$root/build/src/app/osnovna-sredstva"
if [ -x "$client" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$client" --installation "$demo"
fi
exec "$admin" status "$demo"
