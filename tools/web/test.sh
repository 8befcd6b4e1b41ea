#!/usr/bin/env bash
# The browser checks of the web build (tools/web.sh --test runs this after building build-web/):
# serves the built page on 127.0.0.1, installs playwright-core as package-lock.json pins it, and
# drives Debian's headless chromium through tools/web/test/checks.js. With --node it only checks
# that this machine's Node.js is new enough (tools/test.sh asks before its builds). A port another
# server holds fails at once: the checks would test that server's page.
set -euo pipefail
cd "$(dirname "$0")/../.."
port="${1:-8080}"
here=tools/web/test
# The Node.js the checks need (package.json's engines), before anything is installed or built.
need="$(sed -n 's/^ *"node": *">=\([0-9][0-9]*\)".*/\1/p' "$here/package.json")"
have="$(node --version)"
major="${have#v}"
if [ "${major%%.*}" -lt "$need" ]; then
    echo "web: the browser checks need Node.js $need or newer; $(command -v node) is $have" >&2
    exit 1
fi
[ "$port" = --node ] && exit 0
if python3 -c "import socket, sys; s = socket.socket(); s.settimeout(0.5); sys.exit(s.connect_ex(('127.0.0.1', $port)) != 0)"; then
    echo "web: port $port is taken by another server (QUILL_WEB_PORT chooses another)" >&2
    exit 1
fi
# playwright-core as package-lock.json pins it, installed again when the pin moves. npm's
# warnings stay visible (an engine it does not support is one).
locked() { node -p "require('./$1').packages['node_modules/playwright-core'].version" 2>/dev/null || true; }
if [ "$(cd "$here" && locked package-lock.json)" != "$(cd "$here" && locked node_modules/.package-lock.json)" ]; then
    (cd "$here" && npm ci --no-fund --no-audit)
fi

# The toolchain's stand-ins first, against the desktop library's answers (run by node).
em++ -std=c++20 -O1 -fexceptions -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine \
    -Wno-unused-command-line-argument -I tools/web/compat "$here/compat_check.cpp" -o build-web/compat_check.js
echo "web: the toolchain's stand-ins (tools/web/compat)"
node --no-experimental-fetch build-web/compat_check.js

# The checks serve a site of their own: the built page (linked, not copied) and what the
# end-to-end scripts read beside them, the scripts, a recorded voice and silence (the
# fixtures tests/e2e/run.sh copies too). build-web/, which tools/web.sh
# serves to people, never holds the test scripts.
site=build-web-checks
rm -rf "$site" build-web/e2e
mkdir -p "$site/e2e"
for f in build-web/*; do
    [ -f "$f" ] && ln -s "$PWD/$f" "$site/"
done
cp tests/e2e/*.script "$site/e2e/"
cp tests/data/audio/voice.wav tests/data/audio/silence.wav "$site/e2e/"

# The fake microphone's recording: a voice saying a few words, made here by espeak-ng.
espeak-ng -w "$site/e2e/spoken.wav" -s 140 -a 180 "Hello, hello. This is my voice, loud and clear. One two three four five." 2>/dev/null

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$site.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
up=0
for _ in $(seq 50); do
    kill -0 $server 2>/dev/null || break
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && { up=1; break; }
    sleep 0.1
done
if [ $up = 0 ] || ! kill -0 $server 2>/dev/null; then
    echo "web: the server on port $port did not start ($(tail -1 "$site.log"))" >&2
    exit 1
fi
echo "web: checking http://127.0.0.1:$port/ in headless chromium"
node "$here/checks.js" "http://127.0.0.1:$port/" build-web/checks "$PWD" "$PWD/$site/e2e/spoken.wav"
