#!/usr/bin/env bash
# The game window as a player meets it: a package whose firstUrl opens the game window at once, the demo
# game movie enciphered as the game frame in the data folder, openbox with a 30-pixel panel margin (so
# maximised and full screen differ), nginx for the outside-address page, xdotool for the player.
# Usage: game_window_e2e.sh LAUNCHER LAUNCHER_TOOL DEMO_MOVIE OUTPUT_DIR
set -euo pipefail

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"

cat >"$work/openbox.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>30</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
RC
start_desktop "$work/openbox.xml"
record_opened_addresses

site="$work/site"
mkdir -p "$site"
printf 'Your address is\n[203.0.113.7]\n' >"$site/ip"
start_nginx "$site"

# --- the package: a sprite sheet with the eight edges and eight buttons of three states each -------------
pkg="$work/package"
mkdir -p "$pkg/config"
sheet=(-size 256x160 xc:'#000000'
    -fill '#405070' -draw 'rectangle 0,0 7,29' -fill '#2f3f5f' -draw 'rectangle 8,0 23,29'
    -fill '#405070' -draw 'rectangle 24,0 31,29' -fill '#506080' -draw 'rectangle 32,0 37,15'
    -fill '#506080' -draw 'rectangle 38,0 43,15' -fill '#607090' -draw 'rectangle 44,0 51,7'
    -fill '#7080a0' -draw 'rectangle 52,0 67,5' -fill '#607090' -draw 'rectangle 68,0 75,7')
colours=('#d03030' '#30b030' '#d0b030' '#909090' '#208020' '#3060d0' '#9040c0' '#e08020')
for i in "${!colours[@]}"; do
    x=$((i * 24))
    for state in 0 1 2; do
        y=$((40 + state * 24))
        sheet+=(-fill "${colours[$i]}" -draw "rectangle $x,$y $((x + 21)),$((y + 21))")
        [ "$state" = 2 ] && sheet+=(-fill '#ffffff' -draw "rectangle $((x + 8)),$((y + 8)) $((x + 13)),$((y + 13))")
    done
done
convert "${sheet[@]}" "$pkg/config/style.png"
convert -size 24x24 xc:'#ffd000' "$pkg/config/logo.png"
convert -size 64x64 xc:'#2a4d8f' "$pkg/config/main1.png"
{
    cat <<CG
[global]
title=E2E Game
initname=E2EGame
firstUrl=http://127.0.0.1:$port/game
from=e2efrom
ipUrl=http://127.0.0.1:$port/ip
aesKey=0123456789abcdef
spid=e2e_game
closeMsg=Quit the game?
notityTitle=E2E game tray
notifyCloseTitle=Quit
version=1.2.3
minGameWidth=900
minGameHeight=600
logx=8
logy=3
titlex=40
titley=6
titleColor=16777215
picCount=16
gameButtonCount=8
menuCount=5
linkCount=1
CG
    edges=("0 0 8 30" "8 0 16 30" "24 0 8 30" "32 0 6 16" "38 0 6 16" "44 0 8 8" "52 0 16 6" "68 0 8 8")
    for n in 1 2 3 4 5 6 7 8; do echo "edgeImage$n=$n"; done
    for n in 1 2 3 4 5 6 7 8; do
        read -r x y w h <<<"${edges[$((n - 1))]}"
        printf '[gamePic%d]\nx=%d\ny=%d\nwidth=%d\nheight=%d\n' "$n" "$x" "$y" "$w" "$h"
    done
    for i in 0 1 2 3 4 5 6 7; do
        printf '[gamePic%d]\nx=%d\ny=40\nwidth=22\nheight=22\ninterval=2\n' $((9 + i)) $((i * 24))
    done
    # type x: close, maximise and restore in one place, minimise, boss key, menu, movie link, hidden link
    buttons=("5 -28" "6 -54" "10 -54" "7 -80" "8 -106" "11 -132" "12 -158" "13 -184")
    for i in 0 1 2 3 4 5 6 7; do
        read -r type x <<<"${buttons[$i]}"
        printf '[gamebutton%d]\ntype=%d\nx=%d\ny=4\nimage=%d\ntitle=\n' $((i + 1)) "$type" "$x" $((9 + i))
        [ "$type" = 12 ] && echo "url=http://127.0.0.1:$port/news?a=1;b=2"
    done
    printf '[menu1]\ntitle=Restart\ntype=1\n[menu2]\ntitle=Clean cache\ntype=2\n[menu3]\ntitle=Full screen\ntype=3\n'
    printf '[menu4]\ntitle=Version \ntype=4\n[menu5]\ntitle=Start with the desktop\ntype=5\n'
    printf '[link1]\ntype=3\nx=0\ny=0\n'
} >"$pkg/config/cg.txt"
client="$work/bin/Launcher"
mkdir -p "$work/bin/e2e_game"
"$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$client" >/dev/null
"$tool_bin" encipher --key 0123456789abcdef "$movie" "$work/bin/e2e_game/GameFrame.dat" >/dev/null

log="$work/game.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")

# The work area is 1280x994 from y = 30. Geometry of the game window: x y width height.
game_window() { xdotool search --onlyvisible --name '^E2E Game' 2>/dev/null | head -1; }
geometry() {
    local id
    id="$(game_window)"
    [ -n "$id" ] || { echo "none"; return; }
    xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
wait_geometry() {  # wait_geometry "X Y W H"
    for _ in $(seq 50); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
    say "geometry is $(geometry), not $1"
    return 1
}
# A point of the demo game's stage (800x500, scaled whole into the movie area, from its top) on the
# screen. Maximised, the movie area is 1280x964 from (0, 60): scale 1.6. Full screen it starts at (0, 0).
stage() { echo $(($1 * 16 / 10)) $((${top:-60} + $2 * 16 / 10)); }
click_stage() { xdotool mousemove $(stage "$1" "$2") sleep 0.2 click 1; }
# The demo game's buttons (centres on its stage).
title_button="104 217" machine_button="294 217" full_button="484 217" leave_button="674 217"
link_button="294 261" quit_button="674 261"
click_at() { xdotool mousemove "$1" "$2" sleep 0.2 click 1; }
said() { wait_log "movie command 5 | $1" "${2:-10}"; }

check "game window maximised over the work area" wait_geometry "0 30 1280 994"
check "the movie starts and asks for function keys" wait_log "movie command 3" 90
check "the movie got the game parameters" said "params"
sleep 1
shot 01-maximised.png
p="$shots/01-maximised.png"
check "title strip drawn from the top edge picture" test "$(pixel "$p" 600 40)" = "2F3F5F"
check "logo drawn" test "$(pixel "$p" 12 40)" = "FFD000"
check "close button at the right, 28 from the edge" test "$(pixel "$p" 1254 36)" = "D03030"
check "restore button shown while maximised" test "$(pixel "$p" 1228 36)" = "D0B030"
check "hidden link button hidden" test "$(pixel "$p" 1098 36)" = "2F3F5F"
check "movie fills the interior" test "$(pixel "$p" 640 900)" = "1D2A44"

# A panel that grows, and shrinks again: the maximised window follows the work area.
sed -i 's|<top>30</top>|<top>80</top>|' "$work/openbox.xml"
openbox --reconfigure
check "a maximised window follows a smaller work area" wait_geometry "0 80 1280 944"
sed -i 's|<top>80</top>|<top>30</top>|' "$work/openbox.xml"
openbox --reconfigure
check "and a larger one" wait_geometry "0 30 1280 994"

# Movie commands from the demo game's buttons.
click_stage $title_button
check "command 6 sets the title" wait_log "game window: title E2E Game-Level "
click_stage $machine_button
check "command 7 answers with the machine information" \
    said "machine [0-9a-f][0-9a-f]-[0-9a-f-]*,203.0.113.7,e2efrom" 15
click_stage $link_button
check "command 8 shows the hidden link button" wait_log "movie command 8 | http://127.0.0.1/news.html"
sleep 0.5
shot 02-link-button.png
check "hidden link button now shown" test "$(pixel "$shots/02-link-button.png" 1098 36)" = "E08020"
click_at 1107 45
check "link button opens its address with & for ;" \
    bash -c "for _ in \$(seq 30); do grep -qx 'http://127.0.0.1/news.html?from=game&page=1' '$opened' && exit 0; sleep 0.1; done; exit 1"

# Reports: right button anywhere (the movie included) and function keys.
xdotool mousemove 700 600 sleep 0.2 click 3
check "right button down reported with screen coordinates" said "right button down at 700,600"
check "right button up reported" said "right button up at 700,600"
xdotool key F5
check "F5 reported to the movie" said "function key F5"

# Restore, maximise, full screen.
click_at 1237 45
check "restore: the minimum size centred on the work area" wait_geometry "190 227 900 600"
sleep 0.5
shot 03-restored.png
check "restored frame: left edge drawn" test "$(pixel "$shots/03-restored.png" 192 500)" = "506080"
check "restored: maximise button in place of restore" test "$(pixel "$shots/03-restored.png" 1038 236)" = "30B030"
# Drag by the title strip.
xdotool mousemove 600 240 mousedown 1 sleep 0.2 mousemove 620 250 sleep 0.2 mousemove 650 260 sleep 0.3 mouseup 1
check "dragging the title strip moves the window" wait_geometry "240 247 900 600"
click_at $((240 + 900 - 6 - 54 + 11)) $((247 + 15))
check "maximise again" wait_geometry "0 30 1280 994"
click_stage $full_button
check "command 10/5: full screen covers the panel margin too" wait_geometry "0 0 1280 1024"
sleep 0.5
shot 04-full-screen.png
# Where the close button was, the movie's own header strip now shows (its stage, scaled from the top).
check "full screen: the movie in place of the title-bar buttons" \
    test "$(pixel "$shots/04-full-screen.png" 1254 36)" = "2F4F7F"
top=0 click_stage $leave_button
check "command 10/4 leaves full screen back to maximised" wait_geometry "0 30 1280 994"

# Boss key and the Home key.
click_at 1185 45
for _ in $(seq 30); do [ -z "$(game_window)" ] && break; sleep 0.1; done
check "boss key hides the window" test -z "$(game_window)"
xdotool key Home
for _ in $(seq 30); do [ -n "$(game_window)" ] && break; sleep 0.1; done
check "Home brings it back" test -n "$(game_window)"

# The settings menu: autostart.
click_at 1159 45
sleep 0.7
shot 05-menu.png
xdotool key Down Down Down Down Down Return
entry="$XDG_CONFIG_HOME/autostart/Launcher.desktop"
for _ in $(seq 30); do [ -f "$entry" ] && break; sleep 0.1; done
check "autostart entry written" grep -q "^Exec=$client /autorun$" "$entry"
check "autostart mirror written" grep -q "AutoBoot *= *1" "$work/bin/config.ini"

# Closing: the question, Cancel by default; then the movie's quit command.
click_at 1263 45
sleep 0.7
shot 06-close-question.png
check "close asks first" test -n "$(xdotool search --onlyvisible --name '^E2EGame$' 2>/dev/null | head -1)"
xdotool key Return
question_gone() {
    for _ in $(seq 50); do
        [ -z "$(xdotool search --onlyvisible --name '^E2EGame$' 2>/dev/null | head -1)" ] && return 0
        sleep 0.1
    done
    return 1
}
check "Return answers the question" question_gone
check "Cancel (the default) keeps the game" test -n "$(game_window)"
click_stage $quit_button
exit_code=-1
check "command 1 closes the game at once" wait_gone "$client_pid" 10
check "clean exit" test "$exit_code" = 0

# --- Restart: by the menu item, by the movie's commands 10/1 and 2; then closing with OK ---------------
# Each restart starts a fresh copy of the program (it logs to the same file) and ends the one asked.
# The copies after the first are not this shell's children: they are found by their game window.
starts() { grep -c "movie command 3" "$log" 2>/dev/null || true; }
ended() {  # ended PID: waits for any process to end
    for _ in $(seq 150); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
copy_pid=""
next_copy() {  # next_copy COUNT: the COUNT-th movie start in the log, and the pid of its game window
    wait_log_count "movie command 3" "$1" 90 || return 1
    for _ in $(seq 100); do
        copy_pid="$(xdotool getwindowpid "$(game_window)" 2>/dev/null || true)"
        [ -n "$copy_pid" ] && kill -0 "$copy_pid" 2>/dev/null && pids+=("$copy_pid") && return 0
        sleep 0.1
    done
    return 1
}
answer_ok() {
    for _ in $(seq 50); do
        [ -n "$(xdotool search --onlyvisible --name '^E2EGame$' 2>/dev/null | head -1)" ] && break
        sleep 0.1
    done
    sleep 0.3
    xdotool key alt+o
}
LAUNCHER_LOG="$log" "$client" >"$log.restart.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
before="$(starts)"
check "a new run starts its movie" wait_log_count "movie command 3" $((before + 1)) 90
sleep 1
click_at 1159 45
sleep 0.7
xdotool key Down Return
answer_ok
exit_code=-1
check "menu Restart with OK ends this copy" wait_gone "$client_pid" 15
check "and it exits cleanly" test "$exit_code" = 0
check "menu Restart starts a new copy" next_copy $((before + 2))
sleep 1
first_copy="$copy_pid"
click_stage 484 261
check "command 10/1 ends its copy" ended "$first_copy"
check "command 10/1 starts a new copy" next_copy $((before + 3))
sleep 1
second_copy="$copy_pid"
click_stage 104 305
check "command 2 ends its copy" ended "$second_copy"
check "command 2 starts a new copy" next_copy $((before + 4))
sleep 1
click_at 1263 45
answer_ok
check "close with OK ends the last copy" ended "$copy_pid"
sleep 2
check "and starts none" test "$(starts)" = $((before + 4))

say "screenshots in $shots"
finish
