#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo installation
# (once) and runs the program on it: the client when there is a display and
# a client, otherwise the headless demo job of os-admin (the depreciation
# run of the new demo, then its status).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
demo=${OS_DEMO_DIR:-$root/demo}
admin="$root/build/src/cli/os-admin"
created=0
if [ ! -f "$demo/installation.ini" ]; then
  "$admin" demo "$demo" --assets "${OS_DEMO_ASSETS:-300}"
  created=1
else
  # A demo made by an older build gets the new schema, reports and official copies.
  "$admin" upgrade "$demo" >/dev/null
fi
client="$root/build/src/app/osnovna-sredstva"
if [ -x "$client" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$client" --installation "$demo"
fi
# Without a display: the year's depreciation document of the new demo, the
# whole road in one command (only once, a second run would add another).
if [ "$created" = 1 ]; then
  OS_USER=ADMIN OS_PASSWORD=admin123 "$admin" depreciation-run "$demo" --date "31.12.$(date +%Y)"
fi
exec "$admin" status "$demo"
