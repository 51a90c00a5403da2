#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
# C++ (CTest), web unit tests (Vitest) and browser tests (Playwright in
# Debian's Chromium). Each suite can also be run alone; see the README.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DTAVRELIN_BUILD_TESTS=ON

echo "== C++ tests"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

echo "== Collaboration room under sanitizers, and a bounded fuzz run"
fuzz/hardening.sh

echo "== Web lint (APIs the app engine, Chromium 102, lacks)"
(cd web && npm run lint --silent)

echo "== Web unit tests"
(cd web && npx vitest run)

echo "== Browser tests"
(cd web && npx vitest run --config vitest.e2e.config.ts)
