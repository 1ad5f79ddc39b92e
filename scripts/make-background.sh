#!/usr/bin/env bash
# Makes data/bg0.png: an 800x600 picture that shows refraction well, with
# strong hues, straight lines at two scales and in three directions, crisp
# shapes and a fine grain that a ripple visibly bends.
# Needs ImageMagick (Debian: imagemagick). The output is the same every time.
set -euo pipefail
out=${1:-"$(dirname "$0")/../data/bg0.png"}

lines() {  # lines STEP LIMIT: "line" commands for verticals and horizontals
    local step=$1 d=""
    for x in $(seq 0 "$step" 800); do d+="line $x,0 $x,600 "; done
    for y in $(seq 0 "$step" 600); do d+="line 0,$y 800,$y "; done
    printf '%s' "$d"
}
diagonals() {
    local d=""
    for x in $(seq -600 60 800); do d+="line $x,600 $((x + 600)),0 "; done
    printf '%s' "$d"
}

convert -size 600x800 gradient:'#ff2a6d-#05d9e8' -rotate 90 \
    \( -size 800x600 gradient:'#ffd319-#3a0ca3' -alpha set -channel A -evaluate set 50% +channel \) \
    -compose over -composite \
    \( -size 800x600 xc:gray50 -seed 7 +noise Gaussian -blur 0x0.7 -colorspace gray \
       -level 20%,80% \) -compose softlight -composite \
    -compose over -fill none \
    -stroke 'rgba(255,255,255,0.30)' -strokewidth 1 -draw "$(diagonals)" \
    -stroke 'rgba(255,255,255,0.55)' -strokewidth 1 -draw "$(lines 20)" \
    -stroke 'rgba(15,10,40,0.85)' -strokewidth 2 -draw "$(lines 100)" \
    -stroke 'rgba(255,255,255,0.95)' -strokewidth 3 \
    -draw "circle 400,300 400,420 circle 400,300 400,360 circle 160,140 160,200 circle 650,460 650,540" \
    -fill '#f9c80e' -stroke '#101020' -strokewidth 3 -draw "polygon 560,80 660,80 610,170" \
    -fill '#2ec4b6' -draw "rectangle 110,410 220,520" \
    -fill '#e71d36' -draw "circle 400,300 400,330" \
    -fill '#ffffff' -stroke none -draw "rectangle 250,470 550,478 rectangle 250,490 550,494 rectangle 250,506 550,508" \
    -alpha off -strip -define png:exclude-chunks=date,time -depth 8 -define png:color-type=2 "$out"
echo "wrote $out"
