#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Safe to run again.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  qt6-base-dev qt6-pdf-dev libqt6pdfwidgets6 libqt6svg6
  libcurl4-openssl-dev libxlsxwriter-dev libzint-dev libssl-dev libzip-dev
  libgtest-dev
  xvfb xauth poppler-utils zbar-tools imagemagick fonts-dejavu-core
  python3-aiosmtpd python3-openpyxl
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The server package asks nothing when preseeded; it must not try to start a daemon.
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
