#!/usr/bin/env bash
# Draws the tool's application icon (the menu entry's icon) at the sizes of the hicolor
# icon theme: the logo's green bar mark and a status LED on a grey tile.
# Needs ImageMagick 6 ("convert"). Run from any folder: bash resources/icons/draw-icon.sh
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
[ -x "$IM" ] || IM=$(command -v convert)
GREY="rgb(74,74,74)"
ACCENT="rgb(85,170,0)"
AMBER="rgb(245,150,20)"

# Drawn once at 256 by 256, then scaled down; 8-bit RGBA without time stamps, so drawing
# again gives the same files.
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
"$IM" -size 256x256 xc:none \
      -fill "$GREY" -draw "roundrectangle 8,8 247,247 44,44" \
      -fill "$ACCENT" -draw "polygon 40,204 90,60 122,60 72,204" \
      -draw "polygon 112,204 162,60 194,60 144,204" \
      -fill "$AMBER" -draw "circle 196,196 196,172" \
      -fill "rgb(255,225,150)" -draw "circle 188,188 188,180" \
      -depth 8 -strip "PNG32:$master"
for size in 16 22 24 32 48 64 128 256; do
    "$IM" "$master" -filter Lanczos -resize "${size}x${size}" -depth 8 -strip \
          -define png:exclude-chunks=date,time "PNG32:ledconfig_${size}.png"
done
