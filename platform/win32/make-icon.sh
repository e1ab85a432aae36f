#!/usr/bin/env bash
# Draws the program's 32x32 icon (icon.ico beside this script) with
# ImageMagick: a glowing drop of molten glass under a pointed arch. Its few
# dozen colours fit a palette exactly (no dithering); ImageMagick writes
# all 256 entries, and the palette is then cut to the colours the pixels
# use (the bitmap's colour count), a third of the icon.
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
python3 - icon.ico <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
count, = struct.unpack_from("<H", data, 4)
assert count == 1, "one image expected"
size, offset = struct.unpack_from("<II", data, 6 + 8)
header = offset
width, height2, planes, bits = struct.unpack_from("<iiHH", data, header + 4)
used_field = header + 32
colours = struct.unpack_from("<I", data, used_field)[0] or 256
assert bits == 8, "an 8-bit image expected"
height = height2 // 2  # the pixels, then the transparency mask
palette = header + 40
pixels = palette + 4 * colours
row = (width + 3) // 4 * 4
indexes = data[pixels:pixels + row * height]
used = sorted(set(indexes))
new_index = {old: new for new, old in enumerate(used)}
new_palette = b"".join(data[palette + 4 * i:palette + 4 * i + 4] for i in used)
new_pixels = bytes(new_index[i] for i in indexes)
mask = data[pixels + row * height:offset + size]
struct.pack_into("<I", data, used_field, len(used))
image = bytes(data[header:palette]) + new_palette + new_pixels + mask
struct.pack_into("<I", data, 6 + 8, len(image))
open(path, "wb").write(bytes(data[:header]) + image)
PY
