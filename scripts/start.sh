#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavrelin. Without a display it
# starts a virtual one (Xvfb) first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/src/host/tavrelin --disable-gpu "$@"
fi
exec build/src/host/tavrelin "$@"
