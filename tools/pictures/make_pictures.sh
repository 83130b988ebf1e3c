#!/bin/sh
# Redraws the committed splash and consent pictures in assets/streaming.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev --target hp_make_pictures -j 4 >/dev/null
fonts=/usr/share/fonts/truetype/dejavu
build/dev/hp_make_pictures "$fonts/DejaVuSans.ttf" "$fonts/DejaVuSans-Bold.ttf" assets/streaming haulpark
