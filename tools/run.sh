#!/usr/bin/env bash
# Sets up, builds and starts the app: in a window when a display is there, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
. tools/as-owner.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${QUILL_JOBS:-$(nproc)}" --target quillmere
exec ./build/quillmere "$@"
