#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs, and the deb-src lines for the source packages the
# web build compiles. As root it installs what the calling command needs; as anyone else it prints
# one line, for root, with everything that any of the README's commands will need, so that set-up
# asks once.
#
#   bash tools/setup.sh run     what tools/run.sh needs (the default)
#   bash tools/setup.sh test    what tools/test.sh needs: all of the groups below
#   bash tools/setup.sh web     what tools/web.sh needs to build and serve
#   bash tools/setup.sh webtest what tools/web.sh --test needs
set -euo pipefail

mode="${1:-run}"
case "$mode" in
run | test | web | webtest) ;;
*)
  echo "usage: bash tools/setup.sh [run | test | web | webtest]" >&2
  exit 2
  ;;
esac

# The app's build and its run (a build configures the tests and benchmarks too, so GoogleTest and
# Benchmark are here).
RUN_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfreetype-dev libpng-dev
  libpugixml-dev libsqlite3-dev libjsoncpp-dev libtweeny-dev libcli11-dev
  fonts-dejavu-core fonts-dejavu-extra
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libvorbis-dev libogg-dev
)
# The tests: formatting, clang's sanitizers, a display for the window tests.
TEST_PACKAGES=(
  clang-format
  clang libclang-rt-14-dev
  xvfb
)
# The web build: Debian's emscripten, CMake for its preset, and what tools/web/deps.sh needs to
# build the libraries from their source packages.
WEB_PACKAGES=(
  emscripten cmake node-acorn dpkg-dev ccache python3
  fonts-dejavu-core fonts-dejavu-extra libcli11-dev libtweeny-dev
)
# The browser checks: Debian's chromium, and npm for their one dependency. A node and npm from
# elsewhere than Debian are used as they are (Debian's npm would not install beside them).
WEBTEST_PACKAGES=(chromium espeak-ng)
command -v npm >/dev/null || WEBTEST_PACKAGES+=(npm)
# Only to redraw the pictures or remake the sounds and fonts (tools/make-app-images.py,
# tools/make-sounds.sh, tools/make-fonts.sh);
# their outputs are committed, so the build and the tests never need these.
ASSET_PACKAGES=()
if [[ "${QUILL_SETUP_ASSETS:-0}" == 1 ]]; then
  ASSET_PACKAGES=(librsvg2-bin python3-pil sox libsox-fmt-all espeak-ng tuxpaint-stamps-default tuxpaint-data vorbis-tools
    python3-fonttools zopfli festival festvox-us-slt-hts festvox-ru)
fi

case "$mode" in
run) needed=("${RUN_PACKAGES[@]}") ;;
web) needed=("${WEB_PACKAGES[@]}") ;;
webtest) needed=("${WEB_PACKAGES[@]}" "${WEBTEST_PACKAGES[@]}") ;;
test) needed=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEBTEST_PACKAGES[@]}") ;;
esac
needed+=("${ASSET_PACKAGES[@]}")
everything=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEBTEST_PACKAGES[@]}" "${ASSET_PACKAGES[@]}")

# missing NAME...: the names that are not installed, each once, in their order.
missing() {
  local -A seen=()
  local p
  for p in "$@"; do
    [[ -n ${seen[$p]:-} ]] && continue
    seen[$p]=1
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# The web build's libraries come from Debian's source packages, so apt needs deb-src lines. They
# are made from the machine's own deb lines (the same archives), in a file of their own.
sources_missing() {
  ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2$'
}
sources_command() {
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    echo "sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/quillmere-web-src.sources"
  else
    echo "sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/quillmere-web-src.list"
  fi
}

# plan SOURCES PACKAGE...: the one line that adds the deb-src lines first (SOURCES is 1), updates
# the package lists (a fresh machine's may be empty) and installs the packages.
plan() {
  local web_sources="$1"
  shift
  local steps=()
  [[ $web_sources == 1 ]] && steps+=("$(sources_command)")
  if (($# > 0)) || [[ $web_sources == 1 ]]; then
    steps+=("apt-get update")
  fi
  (($# > 0)) && steps+=("apt-get install -y $*")
  local line="" s
  for s in "${steps[@]}"; do
    line+="${line:+ && }$s"
  done
  echo "$line"
}

mapfile -t need_now < <(missing "${needed[@]}")
sources_now=0
[[ $mode == test || $mode == web || $mode == webtest ]] && sources_missing && sources_now=1
if ((${#need_now[@]} == 0)) && [[ $sources_now == 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  # Everything any command will need, so the user goes to root once.
  mapfile -t need_all < <(missing "${everything[@]}")
  sources_all=0
  sources_missing && sources_all=1
  line="$(plan "$sources_all" "${need_all[@]}")"
  sources="the deb-src lines for the web build's source packages"
  if ((${#need_all[@]} == 0)); then
    what="setup: $sources are missing"
  else
    what="setup: ${#need_all[@]} Debian packages are missing"
    [[ $sources_all == 1 ]] && what+=", and $sources"
  fi
  case "$mode" in
  webtest) again="bash tools/web.sh --test" ;;
  *) again="bash tools/$mode.sh" ;;
  esac
  echo "$what."
  echo "Run this one line as root (in a root shell, such as 'su -'; it changes nothing in this folder),"
  echo "then run '$again' again as yourself:"
  echo "  $line"
  exit 1
fi

line="$(plan "$sources_now" "${need_now[@]}")"
echo "setup: $line"
export DEBIAN_FRONTEND=noninteractive
bash -c "${line//apt-get /apt-get -q -o=Dpkg::Use-Pty=0 }"
