#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test: once in a plain build, once under
# ASan + UBSan; then the threaded parts under ThreadSanitizer. QUILL_JOBS sets the build and test
# parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=${QUILL_JOBS:-$(nproc)}

# Formatting first: a difference from the committed .clang-format fails before anything builds.
bash tools/check-format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON -DQUILL_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure

# Under ThreadSanitizer: the main-thread dispatcher (many threads post while frames drain), and
# the host's tests, which run the drawing threads, picture decoding, the store opening in the
# background and screenshot encoding.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_TSAN=ON -DQUILL_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_platform_core test_host
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_platform_core --gtest_filter='MainThreadDispatcher.*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_host
