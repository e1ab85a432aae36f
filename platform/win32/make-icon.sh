#!/usr/bin/env bash
# Draws the program's 32x32 icon (icon.ico beside this script) with
# ImageMagick: a glowing drop of molten glass under a pointed arch. Its few
# dozen colours fit a 256-colour palette exactly (no dithering), which
# halves the icon against true colour with alpha.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 32x32 xc:'#05030a' \
  -fill none -stroke '#7f12ed' -strokewidth 2 \
  -draw "path 'M 6,30 L 6,14 Q 6,4 16,2 Q 26,4 26,14 L 26,30'" \
  \( -size 18x18 radial-gradient:'#fff3b0-#ff4000' \
     \( -size 18x18 xc:black -fill white -stroke none -draw 'circle 8.5,8.5 8.5,0' \) \
     -alpha off -compose copyopacity -composite \) \
  -geometry +7+11 -compose over -composite \
  +dither -define icon:auto-resize=32 -type Palette icon.ico
