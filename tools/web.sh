#!/usr/bin/env bash
# The app in a browser. Sets up what is missing (tools/setup.sh: Debian's emscripten and chromium,
# the deb-src lines of the libraries), builds the libraries once into a cache outside the clone
# (tools/web/deps.sh), builds the app into build-web/ and serves it on http://127.0.0.1:8080/.
#
#   bash tools/web.sh            build, then serve until Ctrl-C
#   bash tools/web.sh --build    build only (build-web/ holds the static files for any web server)
#   bash tools/web.sh --test     build, then run the browser checks in headless chromium
#
# QUILL_WEB_CACHE chooses the cache folder (default ~/.cache/quillmere-web), QUILL_WEB_PORT the port.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"
case "$mode" in
serve | --build | --test) ;;
*)
    echo "usage: bash tools/web.sh [--build | --test]" >&2
    exit 2
    ;;
esac
export NODE_PATH=/usr/share/nodejs # emcc's JavaScript tools need Debian's acorn

# A port another server holds fails before the build: the checks would test that server's page.
port="${QUILL_WEB_PORT:-8080}"
if [ "$mode" != --build ] && python3 -c "import socket, sys; s = socket.socket(); s.settimeout(0.5); sys.exit(s.connect_ex(('127.0.0.1', $port)) != 0)"; then
    echo "web: port $port is taken by another server (QUILL_WEB_PORT chooses another)" >&2
    exit 1
fi

# Setup: the toolchain and browser from Debian, and the deb-src lines for the libraries' sources.
if [ "$mode" = --test ]; then bash tools/setup.sh webtest; else bash tools/setup.sh web; fi
. tools/as-owner.sh

deps="$(QUILL_WEB_JOBS="${QUILL_WEB_JOBS:-${QUILL_JOBS:-$(nproc)}}" bash tools/web/deps.sh)"
# The app's objects go through ccache, kept beside the libraries: a fresh clone (CI) compiles
# only the files that changed since the last build on this machine.
export CCACHE_DIR="${QUILL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-web}/ccache"
export CCACHE_BASEDIR="$PWD" CCACHE_MAXSIZE=2G CCACHE_NOHASHDIR=1
# The `web` preset (CMakePresets.json): its build folder is build-web/cmake, the page's program
# goes to build-web/ itself.
mkdir -p build-web/cmake
cmake --preset web -DQUILL_WEB_DEPS="$deps" -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_RULE_MESSAGES=OFF \
    >build-web/cmake/configure.log 2>&1 || {
    cat build-web/cmake/configure.log >&2
    echo "web: cmake --preset web failed" >&2
    exit 1
}
cmake --build --preset web -j"${QUILL_JOBS:-$(nproc)}" -- --no-print-directory -s
cp tools/web/page/index.html tools/web/page/quillmere-page.js tools/web/page/manifest.webmanifest \
    tools/web/page/icon-192.png tools/web/page/icon-512.png assets/icon.png build-web/
# The service worker names the version it keeps: the hash of the files it keeps.
version=$(cd build-web && cat index.html quillmere-page.js quillmere.js quillmere.wasm quillmere.data manifest.webmanifest \
    icon.png icon-192.png icon-512.png | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" tools/web/page/sw.js >build-web/sw.js
rm -rf build-web/e2e # the browser checks' scripts, served only by the checks (an older run left them here)

# The download: every file the page's folder serves, as a plain static server sends it (no
# compression: the first visit's goal) and gzipped (a server that compresses).
plain() { wc -c <"$1"; }
gz() { gzip -9 -c "$1" | wc -c; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
mapfile -t served < <(find build-web -maxdepth 1 -type f ! -name 'compat_check*' ! -name '*.log' | sort) # not the checks' own files
for how in plain gz; do
    total=0 other=0
    for f in "${served[@]}"; do
        n=$("$how" "$f")
        total=$((total + n))
        case "$f" in
        */quillmere.wasm) wasm=$n ;;
        */quillmere.js) js=$n ;;
        */quillmere.data) data=$n ;;
        *) other=$((other + n)) ;;
        esac
    done
    parts="wasm $(mb "$wasm"), js $(mb "$js"), assets and fonts $(mb "$data"), page and icons $(mb "$other")"
    if [ $how = plain ]; then
        verdict=met
        [ $total -lt $((5 * 1048576 / 2)) ] || verdict="NOT met"
        echo "web: download size, plain server: $(mb $total) in ${#served[@]} files ($parts) (goal: under 2.5 MiB): $verdict"
    else
        echo "web: download size, gzip: $(mb $total) ($parts) (printed, no goal line)"
    fi
done

case "$mode" in
--build) echo "web: the static files are in build-web/ (index.html, quillmere.js, quillmere.wasm, quillmere.data)" ;;
--test) exec bash tools/web/test.sh "$port" ;;
serve)
    echo "web: serving build-web/ on http://127.0.0.1:$port/ (Ctrl-C stops it)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
    ;;
esac
