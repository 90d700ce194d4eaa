#!/usr/bin/env bash
# Starts a private Firebird server on loopback and runs bench_load against it.
#   bench/load.sh [BUILD_DIR] [bench_load options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
srv=$(mktemp -d /tmp/os-bench-fbserver.XXXXXX)
port=$(( 20000 + RANDOM % 20000 ))
pass=$(head -c 18 /dev/urandom | base64 | tr -dc 'a-zA-Z0-9')
trap 'bash "$root/scripts/fbserver.sh" stop "$srv" || true; rm -rf "$srv"' EXIT
bash "$root/scripts/fbserver.sh" start "$srv" "$port" "$pass"
ISC_PASSWORD="$pass" "$build/bench/bench_load" --server "127.0.0.1/$port" "$@"
