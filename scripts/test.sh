#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server and runs
# every test (embedded and through that server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"

srv=$(mktemp -d /tmp/os-fbserver.XXXXXX)
port=""
for _ in $(seq 1 50); do
  p=$(( 20000 + RANDOM % 20000 ))
  if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port for the test server" >&2; exit 1; }
pass=$(head -c 18 /dev/urandom | base64 | tr -dc 'a-zA-Z0-9')
cleanup() { bash "$root/scripts/fbserver.sh" stop "$srv" || true; rm -rf "$srv"; }
trap cleanup EXIT
bash "$root/scripts/fbserver.sh" start "$srv" "$port" "$pass"
export OS_TEST_FB_HOST="127.0.0.1/$port" OS_TEST_FB_PASSWORD="$pass"

cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 1200 "$@"
