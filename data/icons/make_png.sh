#!/bin/sh
# Makes the PNG sizes of korvalen's icon from korvalen.svg, into this
# folder (rsvg-convert: Debian package librsvg2-bin). Run it after changing
# the SVG and commit the PNGs with it.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width $size --height $size --output korvalen-$size.png korvalen.svg
done
