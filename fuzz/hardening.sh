#!/usr/bin/env bash
# Hostile-input checks of the collaboration room, bounded for every CI run:
#  1. the C++ core and collaboration tests under AddressSanitizer and
#     UndefinedBehaviorSanitizer (separate build, no Qt host);
#  2. the collaboration tests under ThreadSanitizer (their own build, only
#     the room and its tests);
#  3. bounded libFuzzer runs over the room's frame path, over its HTTP
#     parsing and routing, over the internet relay's routing, and over the
#     remote control's HTTP, WebSocket and OSC input (clang).
# FUZZ_SECONDS (default 60) bounds each fuzz run; the fuzzers run side by
# side once the sanitized tests have passed, so the run takes FUZZ_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
# shellcheck source=../scripts/compiler-cache.sh
. scripts/compiler-cache.sh

echo "== Building the sanitized core and collaboration tests"
# Tests are listed when CTest runs them, not after every link: this build
# never goes through CTest.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRELIN_SANITIZE=ON \
  -DTAVRELIN_BUILD_HOST=OFF -DTAVRELIN_BUILD_BENCH=OFF -DTAVRELIN_BUILD_TESTS=ON \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build build-asan -j"$JOBS" --target collaboration_tests core_tests

echo "== Building the collaboration tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRELIN_SANITIZE_THREAD=ON \
  -DTAVRELIN_BUILD_HOST=OFF -DTAVRELIN_BUILD_BENCH=OFF -DTAVRELIN_BUILD_TESTS=ON \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build build-tsan -j"$JOBS" --target collaboration_tests

echo "== Building the frame-path and HTTP-routing fuzzers"
CLANG_CXX="$(command -v clang++ || command -v clang++-14)"
CLANG_C="$(command -v clang || command -v clang-14)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$CLANG_CXX" -DCMAKE_C_COMPILER="$CLANG_C" -DTAVRELIN_BUILD_FUZZ=ON \
  -DTAVRELIN_BUILD_HOST=OFF -DTAVRELIN_BUILD_TESTS=OFF -DTAVRELIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS" --target collab_frame_fuzzer collab_http_fuzzer relay_http_fuzzer control_input_fuzzer

echo "== The sanitized tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build-asan/tests/core/core_tests --gtest_brief=1
build-asan/tests/collaboration/collaboration_tests --gtest_brief=1
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build-tsan/tests/collaboration/collaboration_tests --gtest_brief=1

# The fuzzers run after the tests, not beside them: two fuzzers take both
# cores, and the room tests wait on real sockets with time limits.
echo "== Fuzzing the frame path and the HTTP routing for ${FUZZ_SECONDS} s each"
mkdir -p build-fuzz/corpus/frame_path build-fuzz/corpus/http_routing build-fuzz/corpus/relay_routing \
  build-fuzz/corpus/control_input
FUZZ_LOG=build-fuzz/frame_path_fuzz.log
HTTP_FUZZ_LOG=build-fuzz/http_routing_fuzz.log
build-fuzz/fuzz/collab_frame_fuzzer -max_total_time="${FUZZ_SECONDS}" -max_len=40000 \
  -dict=fuzz/frame_path.dict -print_final_stats=1 \
  build-fuzz/corpus/frame_path fuzz/corpus/frame_path >"$FUZZ_LOG" 2>&1 &
FUZZ_PID=$!
build-fuzz/fuzz/collab_http_fuzzer -max_total_time="${FUZZ_SECONDS}" -max_len=9000 \
  -dict=fuzz/http_routing.dict -print_final_stats=1 \
  build-fuzz/corpus/http_routing fuzz/corpus/http_routing >"$HTTP_FUZZ_LOG" 2>&1 &
HTTP_FUZZ_PID=$!
RELAY_FUZZ_LOG=build-fuzz/relay_routing_fuzz.log
build-fuzz/fuzz/relay_http_fuzzer -max_total_time="${FUZZ_SECONDS}" -max_len=9000 \
  -dict=fuzz/relay_routing.dict -print_final_stats=1 \
  build-fuzz/corpus/relay_routing fuzz/corpus/relay_routing >"$RELAY_FUZZ_LOG" 2>&1 &
RELAY_FUZZ_PID=$!
# The remote control's HTTP, WebSocket and OSC input, beside the others.
CONTROL_FUZZ_LOG=build-fuzz/control_input_fuzz.log
build-fuzz/fuzz/control_input_fuzzer -max_total_time="${FUZZ_SECONDS}" -max_len=9000 -print_final_stats=1 \
  build-fuzz/corpus/control_input >"$CONTROL_FUZZ_LOG" 2>&1 &
CONTROL_FUZZ_PID=$!
# An interrupted run must not leave the fuzzers running.
trap 'kill "$FUZZ_PID" "$HTTP_FUZZ_PID" "$RELAY_FUZZ_PID" "$CONTROL_FUZZ_PID" 2>/dev/null || true' EXIT

FUZZ_STATUS=0
HTTP_FUZZ_STATUS=0
RELAY_FUZZ_STATUS=0
CONTROL_FUZZ_STATUS=0
wait "$FUZZ_PID" || FUZZ_STATUS=$?
wait "$HTTP_FUZZ_PID" || HTTP_FUZZ_STATUS=$?
wait "$RELAY_FUZZ_PID" || RELAY_FUZZ_STATUS=$?
wait "$CONTROL_FUZZ_PID" || CONTROL_FUZZ_STATUS=$?
trap - EXIT
if [ "$FUZZ_STATUS" -ne 0 ]; then
  cat "$FUZZ_LOG"
  echo "The frame-path fuzzer failed (exit status $FUZZ_STATUS)."
  exit "$FUZZ_STATUS"
fi
if [ "$HTTP_FUZZ_STATUS" -ne 0 ]; then
  cat "$HTTP_FUZZ_LOG"
  echo "The HTTP-routing fuzzer failed (exit status $HTTP_FUZZ_STATUS)."
  exit "$HTTP_FUZZ_STATUS"
fi
if [ "$RELAY_FUZZ_STATUS" -ne 0 ]; then
  cat "$RELAY_FUZZ_LOG"
  echo "The relay-routing fuzzer failed (exit status $RELAY_FUZZ_STATUS)."
  exit "$RELAY_FUZZ_STATUS"
fi
if [ "$CONTROL_FUZZ_STATUS" -ne 0 ]; then
  cat "$CONTROL_FUZZ_LOG"
  echo "The remote control input fuzzer failed (exit status $CONTROL_FUZZ_STATUS)."
  exit "$CONTROL_FUZZ_STATUS"
fi
grep -E '^(Done|stat::)' "$FUZZ_LOG"
grep -E '^(Done|stat::)' "$HTTP_FUZZ_LOG"
grep -E '^(Done|stat::)' "$RELAY_FUZZ_LOG"
grep -E '^(Done|stat::)' "$CONTROL_FUZZ_LOG"
