#!/usr/bin/env bash
# Makes data/bg0.png: an 800x600 picture that shows refraction well, with
# strong hues, straight lines in two directions, rings and fine texture.
# Needs ImageMagick (Debian: imagemagick). Output is deterministic.
set -euo pipefail
out=${1:-"$(dirname "$0")/../data/bg0.png"}
convert -size 600x800 gradient:'#ff2a6d-#05d9e8' -rotate 90 \
    \( -size 800x600 gradient:'#ffe66d-#3a0ca3' -alpha set -channel A -evaluate set 55% +channel \) \
    -compose over -composite \
    \( -size 800x600 pattern:checkerboard -colorspace gray -level 35%,65% \) \
    -compose softlight -composite \
    -fill none -stroke 'rgba(255,255,255,0.85)' -strokewidth 2 \
    -draw "$(for x in $(seq 25 50 800); do printf 'line %d,0 %d,600 ' "$x" "$x"; done)" \
    -stroke 'rgba(20,20,40,0.8)' -strokewidth 2 \
    -draw "$(for y in $(seq 25 50 600); do printf 'line 0,%d 800,%d ' "$y" "$y"; done)" \
    -stroke 'rgba(255,255,255,0.9)' -strokewidth 3 \
    -draw "circle 400,300 400,420 circle 400,300 400,200 circle 160,140 160,200 circle 650,460 650,540" \
    -stroke 'rgba(10,10,30,0.9)' -strokewidth 4 -draw "line 0,600 800,0 line 0,0 800,600" \
    -fill '#f9c80e' -stroke black -strokewidth 2 -draw "polygon 560,90 640,90 600,160" \
    -fill '#2ec4b6' -draw "rectangle 110,420 210,520" \
    -fill '#e71d36' -draw "circle 400,300 400,330" \
    -alpha off -strip -define png:exclude-chunks=date,time -depth 8 -define png:color-type=2 "$out"
echo "wrote $out"
