#!/usr/bin/env bash
# Hostile-input checks of the collaboration room, bounded for every CI run:
#  1. the C++ core and collaboration tests under AddressSanitizer and
#     UndefinedBehaviorSanitizer (separate build, no Qt host);
#  2. a bounded libFuzzer run over the room's frame path (clang).
# FUZZ_SECONDS (default 60) bounds the fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"

echo "== Sanitized core and collaboration tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRELIN_SANITIZE=ON \
  -DTAVRELIN_BUILD_HOST=OFF -DTAVRELIN_BUILD_BENCH=OFF -DTAVRELIN_BUILD_TESTS=ON >/dev/null
cmake --build build-asan -j"$JOBS" --target core_tests collaboration_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build-asan/tests/core/core_tests --gtest_brief=1
build-asan/tests/collaboration/collaboration_tests --gtest_brief=1

echo "== Fuzzing the collaboration frame path for ${FUZZ_SECONDS:-60} s"
CLANG_CXX="$(command -v clang++ || command -v clang++-14)"
CLANG_C="$(command -v clang || command -v clang-14)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$CLANG_CXX" -DCMAKE_C_COMPILER="$CLANG_C" -DTAVRELIN_BUILD_FUZZ=ON \
  -DTAVRELIN_BUILD_HOST=OFF -DTAVRELIN_BUILD_TESTS=OFF -DTAVRELIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS" --target collab_frame_fuzzer
mkdir -p build-fuzz/corpus/frame_path
build-fuzz/fuzz/collab_frame_fuzzer -max_total_time="${FUZZ_SECONDS:-60}" -max_len=40000 \
  -dict=fuzz/frame_path.dict -print_final_stats=1 \
  build-fuzz/corpus/frame_path fuzz/corpus/frame_path
