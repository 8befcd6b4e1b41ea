#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs to build, test and run. As root it runs apt-get;
# otherwise it prints the one apt-get line to run and stops.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfreetype-dev libpng-dev
  libpugixml-dev libsqlite3-dev libjsoncpp-dev libtweeny-dev libcli11-dev
  fonts-dejavu-core fonts-dejavu-extra
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libvorbis-dev libogg-dev
  clang libclang-rt-14-dev
  xvfb
)
# Only to redraw the pictures or remake the sounds and fonts (tools/make-app-images.py,
# tools/make-sounds.sh, tools/make-fonts.sh);
# their outputs are committed, so the build and the tests never need these.
if [[ "${QUILL_SETUP_ASSETS:-0}" == 1 ]]; then
  PACKAGES+=(librsvg2-bin python3-pil sox libsox-fmt-all espeak-ng tuxpaint-stamps-default tuxpaint-data vorbis-tools
    python3-fonttools zopfli)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Run as root, then run this command again:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
