#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test: once in a plain build, once under
# ASan + UBSan (which also compiles the fuzz programs); then the threaded parts under
# ThreadSanitizer; then builds the web page and checks it in headless chromium.
# QUILL_JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
. tools/as-owner.sh
jobs=${QUILL_JOBS:-$(nproc)}

# The browser checks' Node.js, before the builds rather than after them.
bash tools/web/test.sh --node

# Formatting first: a difference from the committed .clang-format fails before anything builds.
bash tools/check-format.sh

# The builds are the presets of CMakePresets.json; every one fails on a compiler warning.
cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs"
ctest --preset plain -j"$jobs"

# The ASan build is clang's, so the fuzz programs build in it too: they keep compiling without a
# build of their own (docs/fuzzing.md builds them instrumented, to fuzz).
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

# Under ThreadSanitizer: the main-thread dispatcher (many threads post while frames drain); the
# audio tests (the device thread renders while the main thread queues commands, the capture
# thread delivers); the microphone meter; and the host's tests, which run the drawing threads,
# picture decoding, the store opening in the background and screenshot encoding.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target test_platform_core test_platform_audio test_play test_host test_platform_sdk test_ads
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/tsan.supp"
build-tsan/tests/test_platform_core --gtest_filter='MainThreadDispatcher.*'
build-tsan/tests/test_platform_audio
build-tsan/tests/test_play
build-tsan/tests/test_host
# The ads: the local network raises its events on its own thread (10,000 of them in one test).
build-tsan/tests/test_platform_sdk
build-tsan/tests/test_ads

# The web build in headless chromium: the libraries come from a cache outside the clone once
# built (tools/web/deps.sh), the app is built into build-web/, then the page is driven as a phone.
QUILL_JOBS=$jobs bash tools/web.sh --test
