#!/usr/bin/env bash
# Makes the label fonts (assets/fonts/DejaVuSans*.ttf): Debian's DejaVu Sans faces cut down to
# Latin (Basic, Latin-1, Extended-A), Cyrillic, and every other character that the app's texts
# use (the assets' texts and the messages in the code). Outlines, hinting, metrics, the kern
# table (which FreeType reads) and the layout tables stay the whole faces' own, so a kept glyph
# is drawn and placed exactly as from the whole face. The output is committed; run this after
# adding a text with a character outside those ranges (QUILL_SETUP_ASSETS=1 tools/setup.sh
# installs fontTools). fontTools is Debian's, so /usr/bin/python3 runs it, not another python3.
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/python3 -c "import fontTools.subset" 2>/dev/null || { echo "make-fonts: fontTools is not installed (apt-get install python3-fonttools)"; exit 1; }
src=/usr/share/fonts/truetype/dejavu
out=assets/fonts
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The characters beyond the ranges: everything above U+007F in the app's texts.
python3 - "$work/text.txt" <<'PY'
import pathlib, sys
chars = set()
roots = [pathlib.Path("assets"), pathlib.Path("src")]
for root in roots:
    for f in sorted(root.rglob("*")):
        if f.suffix in (".xml", ".json", ".txt", ".html", ".cpp", ".h"):
            chars.update(c for c in f.read_text(encoding="utf-8", errors="ignore") if ord(c) > 0x7F)
pathlib.Path(sys.argv[1]).write_text("".join(sorted(chars)), encoding="utf-8")
PY
ranges="U+0020-007E,U+00A0-017F,U+0400-045F,U+0490-0491,U+2010-2027,U+2030-203A,U+20AC,U+2116,U+2122,U+FFFD"
for face in DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique; do
  /usr/bin/python3 -m fontTools.subset "$src/$face.ttf" --output-file="$out/$face.ttf" --unicodes="$ranges" \
    --text-file="$work/text.txt" --layout-features='*' --legacy-kern --drop-tables+=MATH,FFTM --notdef-outline --name-IDs='*' --name-languages='*'
  printf '%-32s %7d bytes (whole face %d)\n' "$out/$face.ttf" "$(stat -c %s "$out/$face.ttf")" "$(stat -c %s "$src/$face.ttf")"
done
