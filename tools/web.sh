#!/usr/bin/env bash
# The app in a browser. Sets up what is missing (Debian's emscripten and chromium, the source
# packages of the libraries), builds the libraries once into a cache outside the clone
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

# Setup: the toolchain and browser from Debian, and the deb-src lines for the libraries' sources.
PACKAGES=(emscripten node-acorn dpkg-dev tcl ccache fonts-dejavu-core fonts-dejavu-extra python3 libcli11-dev libtweeny-dev)
[ "$mode" = --test ] && PACKAGES+=(chromium)
# node and npm may come from elsewhere than Debian (then Debian's npm would not install beside them).
[ "$mode" = --test ] && ! command -v npm >/dev/null && PACKAGES+=(npm)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
need_sources=0
apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2$' || need_sources=1
if [ ${#missing[@]} -gt 0 ] || [ $need_sources = 1 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        [ ${#missing[@]} -gt 0 ] && echo "web: missing packages: ${missing[*]}"
        [ $need_sources = 1 ] && echo "web: apt has no deb-src lines for the libraries' source packages"
        echo "Run this as root once, then again as yourself."
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if [ $need_sources = 1 ]; then
        # The same archives as the machine's own lines, for source packages.
        src=/etc/apt/sources.list.d/quillmere-web-src.sources
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$src"
        else
            grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${src%.sources}.list"
        fi
        echo "web: added deb-src lines ($src)"
    fi
    apt-get update -q >/dev/null
    [ ${#missing[@]} -gt 0 ] && {
        echo "web: installing ${missing[*]}"
        apt-get install -y -q "${missing[@]}" >/dev/null
    }
fi

deps="$(bash tools/web/deps.sh)"
# Headers the app takes from the machine (header-only libraries), without the rest of /usr/include.
mkdir -p build-web/sys
ln -sfn /usr/include/CLI build-web/sys/CLI
ln -sfn /usr/include/tweeny build-web/sys/tweeny
# The app's objects go through ccache, kept beside the libraries: a fresh clone (CI) compiles
# only the files that changed since the last build on this machine.
export CCACHE_DIR="${QUILL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-web}/ccache"
export CCACHE_BASEDIR="$PWD" CCACHE_MAXSIZE=2G CCACHE_NOHASHDIR=1
make -s -f tools/web/Makefile DEPS="$deps" OUT=build-web SRC=. CLANGXX="ccache clang++-14" -j"${QUILL_JOBS:-$(nproc)}"
cp tools/web/page/index.html tools/web/page/quillmere-page.js assets/icon.png build-web/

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

port="${QUILL_WEB_PORT:-8080}"
case "$mode" in
--build) echo "web: the static files are in build-web/ (index.html, quillmere.js, quillmere.wasm, quillmere.data)" ;;
--test) exec bash tools/web/test.sh "$port" ;;
serve)
    echo "web: serving build-web/ on http://127.0.0.1:$port/ (Ctrl-C stops it)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
    ;;
esac
