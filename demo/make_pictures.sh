#!/usr/bin/env bash
# Draws the demo operator's pictures (committed; run again after changing them): the game window's sprite
# sheet, the logo, the loading window's picture and the demo game's own pictures and data.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here/config/config"
# The sprite sheet: eight frame edges (from the top), eight title-bar buttons in three states (normal,
# pressed, hover; from y 40, 24 pixels apart) and the loading bar's picture (at y 120).
args=(-size 256x160 xc:'#7a2e1c'
    -fill '#3a1f14' -draw 'rectangle 0,0 7,29' -fill '#7a2e1c' -draw 'rectangle 8,0 23,29'
    -fill '#3a1f14' -draw 'rectangle 24,0 31,29' -fill '#5a2a18' -draw 'rectangle 32,0 37,15'
    -fill '#5a2a18' -draw 'rectangle 38,0 43,15' -fill '#3a1f14' -draw 'rectangle 44,0 51,7'
    -fill '#5a2a18' -draw 'rectangle 52,0 67,5' -fill '#3a1f14' -draw 'rectangle 68,0 75,7')
colours=('#c0392b' '#27ae60' '#f1c40f' '#7f8c8d' '#16a085' '#2980b9' '#8e44ad' '#e67e22')
glyphs=('line 7,7 15,15 line 15,7 7,15' 'rectangle 6,6 16,16' 'line 6,15 16,15' 'circle 11,11 11,6'
    'rectangle 6,8 14,16 rectangle 8,6 16,14' 'line 6,7 16,7 line 6,11 16,11 line 6,15 16,15'
    'circle 11,11 11,7' 'circle 11,11 11,7')
for i in "${!colours[@]}"; do
    x=$((i * 24))
    for state in 0 1 2; do
        y=$((40 + state * 24))
        fill="${colours[$i]}"
        [ "$state" = 1 ] && fill='#333333'
        args+=(-fill "$fill" -stroke '#ffffff' -strokewidth 1 -draw "roundrectangle $x,$y $((x + 21)),$((y + 21)) 4,4")
        # The hover picture is the normal one lit up.
        [ "$state" = 2 ] && args+=(-fill 'rgba(255,255,255,0.3)' -stroke none \
            -draw "roundrectangle $((x + 1)),$((y + 1)) $((x + 20)),$((y + 20)) 4,4")
        args+=(-fill none -stroke '#ffffff' -strokewidth 2 -draw "translate $x,$y ${glyphs[$i]}" -stroke none)
    done
done
args+=(-fill '#e67e22' -draw 'rectangle 0,120 15,137' -fill '#f39c12' -draw 'rectangle 0,120 15,126')
convert "${args[@]}" style.png
convert -size 24x24 xc:none -fill '#f1c40f' -draw 'circle 12,12 12,2' -fill '#7a2e1c' -draw 'circle 12,12 12,7' logo.png
# The loading window: a rounded panel on white (white is see-through), the bar's trough inside it.
convert -size 480x160 xc:white -fill '#7a2e1c' -draw 'roundrectangle 4,4 475,155 24,24' \
    -fill '#f4efe2' -draw 'roundrectangle 30,90 450,128 8,8' \
    -fill '#fff4d8' -font DejaVu-Sans-Bold -pointsize 20 -draw "text 30,40 'Demo Game'" update.png

cd "$here/game/resources"
mkdir -p pics data
convert -size 120x120 xc:none -fill '#e74c3c' -draw 'circle 60,60 60,8' -fill '#ffffff' -draw 'circle 45,45 45,35' \
    pics/hero.png
convert -size 120x120 xc:none -fill '#27ae60' -draw 'polygon 60,5 115,110 5,110' pics/tree.png
printf 'Level 1: the forest\nFind the three keys.\n' >data/level.txt
