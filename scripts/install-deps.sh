#!/usr/bin/env bash
# Installs every system and npm package Tavrelin needs to build, run and test
# on a fresh Debian 12 machine. Safe to run again: it skips what is present.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6opengl6-dev libgl1-mesa-dev
  libboost-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev libsodium-dev minisign
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb x11-utils x11-xserver-utils xdotool imagemagick poppler-utils qpdf libreoffice-calc-nogui
  chromium fonts-dejavu-core
  # The account service (services/accounts) and its tests: PostgreSQL or SQLite,
  # TLS, and the NSS tool that makes the test browser trust the test authority.
  postgresql libpqxx-dev libsqlite3-dev libssl-dev openssl libnss3-tools
  # OSC for show controllers (the remote control listener).
  liblo-dev
)
# The machine image ships Node.js 20 with npm; Debian's own packages are the
# fallback where it does not.
command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web UI's packages, pinned by the lock file.
if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
