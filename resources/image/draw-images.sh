#!/usr/bin/env bash
# Draws every picture the tool compiles in, at the sizes the forms expect.
# Needs ImageMagick 6 ("convert") and the URW base fonts (fonts-urw-base35).
# Run from any folder: bash resources/image/draw-images.sh
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
[ -x "$IM" ] || IM=$(command -v convert)
FONT="URW-Gothic-Demi"
GREY="rgb(74,74,74)"
ACCENT="rgb(85,170,0)"

# Toolbar icons: flat grey glyphs on transparent ground, 50 by 50 (Program at 512 by 512, 8 bits
# a channel: twice the depth only doubles the decoding at start-up).
"$IM" -size 512x512 xc:none -fill "$ACCENT" -draw "circle 256,256 256,16" \
      -fill white -draw "polygon 200,150 200,362 372,256" -depth 8 playIcon_50.png
"$IM" -size 50x50 xc:none -fill "$GREY" \
      -draw "rectangle 21,6 29,26" -draw "polygon 12,24 38,24 25,38" \
      -draw "rectangle 8,41 42,45" down_50.png
"$IM" -size 50x50 xc:none -fill "$GREY" -draw "roundrectangle 6,6 44,44 4,4" \
      -fill white -draw "rectangle 14,9 34,20" -draw "rectangle 12,28 38,41" \
      -fill "$GREY" -draw "rectangle 28,11 32,18" saveIcon_50.png
"$IM" -size 50x50 xc:none -fill "$GREY" \
      -draw "polygon 5,14 18,14 22,18 45,18 45,42 5,42" \
      -fill white -draw "polygon 25,22 33,30 28,30 28,38 22,38 22,30 17,30" downloadIcon_50.png
"$IM" -size 50x50 xc:none -fill none -stroke "$GREY" -strokewidth 5 \
      -draw "arc 8,8 42,42 40,320" -stroke none -fill "$GREY" \
      -draw "polygon 30,4 44,12 31,20" refreshIcon_50.png

# The settings menu's icon, 50 by 50: three sliders.
"$IM" -size 50x50 xc:none -fill "$GREY" \
      -draw "rectangle 8,11 42,14" -draw "rectangle 8,24 42,27" -draw "rectangle 8,37 42,40" \
      -draw "roundrectangle 14,6 21,19 2,2" -draw "roundrectangle 29,19 36,32 2,2" \
      -draw "roundrectangle 19,32 26,45 2,2" settingsIcon_50.png

# Status LEDs, 15 by 15: a steady green one and a blinking amber one (two frames of 1 s).
"$IM" -size 15x15 xc:none -fill "rgb(40,160,40)" -draw "circle 7,7 7,1" \
      -fill "rgb(170,240,150)" -draw "circle 5,5 5,3" connectedLED.png
"$IM" -delay 100 -dispose background \
      \( -size 15x15 xc:none -fill "rgb(245,150,20)" -draw "circle 7,7 7,1" \
         -fill "rgb(255,225,150)" -draw "circle 5,5 5,3" \) \
      \( -size 15x15 xc:none -fill "rgb(205,205,205)" -draw "circle 7,7 7,1" \) \
      -loop 0 detectLED.gif

# Password dialog icon, 40 by 40: a padlock.
"$IM" -size 40x40 xc:none -fill none -stroke "$GREY" -strokewidth 4 \
      -draw "arc 11,4 29,24 180,360" -draw "line 11,14 11,19" -draw "line 29,14 29,19" \
      -stroke none -fill "$GREY" -draw "roundrectangle 6,18 34,37 3,3" \
      -fill white -draw "circle 20,26 20,23" -draw "rectangle 19,27 21,32" passwordIcon.png

# Logo, 200 by 35, on white: a green bar mark and the maker's name.
"$IM" -size 200x35 xc:white -fill "$ACCENT" -draw "polygon 4,30 14,5 20,5 10,30" \
      -draw "polygon 16,30 26,5 32,5 22,30" \
      -font "$FONT" -pointsize 22 -fill "$GREY" -annotate +40+26 "CORVANE" \
      -quality 92 Norv_Logo_200.jpg
