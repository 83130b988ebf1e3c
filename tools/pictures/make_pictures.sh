#!/bin/sh
# Redraws the committed splash and consent pictures in assets/streaming.
set -e
here=$(dirname "$0")
out=$(mktemp -d)
c++ -std=c++20 -O2 -w -o "$out/make_pictures" "$here/make_pictures.cpp"
fonts=/usr/share/fonts/truetype/dejavu
"$out/make_pictures" "$fonts/DejaVuSans.ttf" "$fonts/DejaVuSans-Bold.ttf" "$here/../../assets/streaming" haulpark
rm -rf "$out"
