#!/usr/bin/env bash
# Builds the web UI, then the native side with the UI embedded.
# Usage: scripts/build.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
shift || true
# shellcheck source=compiler-cache.sh
. scripts/compiler-cache.sh

(cd web && npm run build --silent)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
