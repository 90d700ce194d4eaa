#!/usr/bin/env bash
# The large demo installation (used by the benchmarks) is made and reported.
set -euo pipefail
admin=$1
dir=$(mktemp -d /tmp/ostest-demo-large.XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$admin" demo "$dir/demo" --assets 100000 > "$dir/demo.log"
"$admin" status "$dir/demo" | tee "$dir/status.log"
grep -q "OS 100000," "$dir/status.log"
