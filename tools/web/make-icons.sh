#!/usr/bin/env bash
# The web page's install icons, 192 and 512 pixels square, from the app icon assets/icon.png
# (scaled by rsvg-convert, librsvg2-bin, as the app's pictures are drawn), into tools/web/page/,
# then recompressed losslessly by zopflipng (a first visit's service worker fetches them).
#
#   bash tools/web/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source=assets/icon.png
data=$(base64 -w0 "$source")
for size in 192 512; do
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 512 512"><image width="512" height="512" href="data:image/png;base64,%s"/></svg>' \
        "$size" "$size" "$data" | rsvg-convert -f png -o "tools/web/page/icon-$size.png"
    zopflipng -y "tools/web/page/icon-$size.png" "tools/web/page/icon-$size.png" >/dev/null
    echo "tools/web/page/icon-$size.png"
done
