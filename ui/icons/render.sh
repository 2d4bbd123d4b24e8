#!/usr/bin/env bash
# Renders the SVG sources to the PNGs that velkaro.qrc and the install use.
# The PNGs are committed, so a build needs no renderer; run this after
# editing an SVG (Debian: apt-get install librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

# Control icons: 32 x 32 pixels for a 16 x 16 icon at scale 2.
for name in logout-sketch open-folder-outline save-disk cogwheel-hand-drawn-outline bewerk \
            documents-symbol notebook-hand-drawn-interface-tool ic_import_export_black_48dp; do
  rsvg-convert -w 32 -h 32 "$name.svg" -o "$name.png"
done

# The two logos of the header bar.
rsvg-convert -w 168 -h 74 logo-left.svg -o logo-left.png
rsvg-convert -w 168 -h 74 logo-right.svg -o logo-right.png

# The application icon in the sizes the desktop asks for.
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" velkaro.svg -o "velkaro-$size.png"
done
