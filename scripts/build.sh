#!/usr/bin/env bash
# Installs what is missing and builds into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
werror=OFF
[ "${OS_WERROR:-0}" = 1 ] && werror=ON
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOS_WERROR=$werror >/dev/null
cmake --build "$root/build" -j"$(nproc)"
