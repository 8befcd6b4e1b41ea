#!/usr/bin/env bash
# Recompresses the app's pictures losslessly with zopflipng (Debian's zopfli): the same pixels,
# fewer bytes for the page to download. tools/make-images.py and tools/make-app-images.py run it
# on what they draw; with no arguments it goes over every picture in assets/.
#
#   bash tools/optimise-pictures.sh [FILE.png...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v zopflipng >/dev/null || { echo "optimise-pictures: zopflipng is not installed (apt-get install zopfli)"; exit 1; }
if (($# == 0)); then
  mapfile -t files < <(find assets -name '*.png' | sort)
else
  files=("$@")
fi
before=$(cat "${files[@]}" | wc -c)
# Lossless only: the colours under transparent texels stay too (a scaled copy filters through
# them). zopflipng keeps the file when it cannot do better; -y overwrites in place.
printf '%s\0' "${files[@]}" | xargs -0 -P "${QUILL_JOBS:-4}" -I{} zopflipng -y {} {} >/dev/null
after=$(cat "${files[@]}" | wc -c)
echo "optimise-pictures: ${#files[@]} pictures, $before bytes -> $after bytes"
