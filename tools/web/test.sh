#!/usr/bin/env bash
# The browser checks of the web build (tools/web.sh --test runs this after building build-web/):
# serves build-web/ on 127.0.0.1, installs playwright-core (package-lock.json) once, and drives
# Debian's headless chromium through tools/web/test/checks.js.
set -euo pipefail
cd "$(dirname "$0")/../.."
port="${1:-8080}"
here=tools/web/test
if [ ! -d "$here/node_modules/playwright-core" ]; then
    (cd "$here" && npm ci --no-fund --no-audit --loglevel=error)
fi

# The toolchain's stand-ins first, against the desktop library's answers (run by node).
em++ -std=c++20 -O1 -fexceptions -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine \
    -Wno-unused-command-line-argument -I tools/web/compat "$here/compat_check.cpp" -o build-web/compat_check.js
echo "web: the toolchain's stand-ins (tools/web/compat)"
node --no-experimental-fetch build-web/compat_check.js

# What the end-to-end scripts read beside them: the scripts, a recorded voice (a WAV, as a
# microphone gives it) and silence (1.5 s of 16-bit mono zeros at 22050 Hz, as tests/e2e/run.sh
# makes it).
mkdir -p build-web/e2e
cp tests/e2e/*.script build-web/e2e/
cp tests/data/audio/voice.wav build-web/e2e/voice.wav
python3 - <<'PY'
import struct
frames = 33075
with open("build-web/e2e/silence.wav", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + frames * 2) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16))
    f.write(b"data" + struct.pack("<I", frames * 2) + bytes(frames * 2))
PY

python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web >build-web/server.log 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
done
echo "web: checking http://127.0.0.1:$port/ in headless chromium"
node "$here/checks.js" "http://127.0.0.1:$port/" build-web/checks "$PWD"
