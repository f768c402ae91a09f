#!/usr/bin/env bash
# The launcher window as a user meets it: a packed test package with generated pictures, a page served by
# nginx on loopback, the real Launcher under Xvfb, xdotool clicks, screenshots in the output folder, the
# client's log read through LAUNCHER_LOG. Usage: launcher_e2e.sh LAUNCHER LAUNCHER_TOOL OUTPUT_DIR
set -euo pipefail

launcher_bin="$1"
tool_bin="$2"
shots="$3"
mkdir -p "$shots"
rm -f "$shots"/*.png

source "$(dirname "$0")/e2e_lib.sh"

# Screen position of the launcher's picture window.
window_origin() {
    local id
    id="$(xdotool search --onlyvisible --name '^E2E Launcher$' | head -1)"
    [ -n "$id" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    wx=$X
    wy=$Y
}
# How many pixels of the W x H area at X,Y of a screenshot have about the given colour.
count_colour() {  # count_colour FILE X Y W H COLOUR
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fuzz 6% -fill white -opaque "$6" \
        -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}
# Whether SHOWN is the half-and-half blend of the picture's COLOUR over DESK, each channel within 6.
blends_half() {  # blends_half SHOWN COLOUR DESK (hex RRGGBB)
    local i shown colour desk
    for i in 0 2 4; do
        shown=$((16#${1:$i:2}))
        colour=$((16#${2:$i:2}))
        desk=$((16#${3:$i:2}))
        [ $((2 * shown - colour - desk)) -le 12 ] && [ $((2 * shown - colour - desk)) -ge -12 ] || return 1
    done
}
visible_windows() { xdotool search --onlyvisible --name '^E2E Launcher$' 2>/dev/null | wc -l; }

# --- the display, and a default handler that records what it is asked to open ------------------------
start_desktop
record_opened_addresses

# --- the operator's web server ---------------------------------------------------------------------------
site="$work/site"
mkdir -p "$site"
cat >"$site/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#f0e0c0;height:2000px">
<a id="game" href="/startgame?sid=42" style="display:block;width:240px;height:60px;background:#c03030;color:#fff">Play</a>
<a href="/opened?from=page" target="_blank" style="position:absolute;left:300px;top:0;width:80px;height:60px;background:#3070c0">News</a>
<a href="mailto:someone@example.invalid" target="_blank" style="position:absolute;left:400px;top:0;width:80px;height:60px;background:#30a030">Mail</a>
<p>A page much taller than its area.</p>
<img src="/slow.bin" style="display:none">
<script>new Image().src = '/probe?external=' + (typeof window.external);</script>
</body></html>
HTML
head -c 300000 /dev/zero >"$site/slow.bin"
: >"$site/probe"
start_nginx "$site" '
        # The page keeps loading for about six seconds: the loading text can be seen meanwhile.
        location = /slow.bin { limit_rate 50k; }
        location /probe { try_files /probe =404; }
        location /startgame { return 200 "game"; }
        location /opened { return 200 "opened"; }'

# --- the package ------------------------------------------------------------------------------------------
pkg="$work/package"
mkdir -p "$pkg/config"
# A rounded panel with fully transparent corners and a half-transparent red strip below it.
convert -size 640x440 xc:none -fill '#2a4d8f' -draw 'roundrectangle 10,10 629,429 40,40' \
    -fill 'rgba(255,0,0,0.5)' -draw 'rectangle 200,432 440,438' "$pkg/config/main1.png"
convert -size 80x30 xc:'#e0c020' "$pkg/config/1_n.png"
convert -size 80x30 xc:'#806010' "$pkg/config/1_d.png"
convert -size 24x24 xc:'#20c0e0' "$pkg/config/2_n.png"
convert -size 24x24 xc:'#107080' "$pkg/config/2_d.png"
convert -size 24x24 xc:'#e02020' "$pkg/config/3_n.png"
convert -size 24x24 xc:'#801010' "$pkg/config/3_d.png"
cat >"$pkg/config/cg.txt" <<CG
[global]
title=E2E Launcher
initname=E2EGame
gameheader=http://127.0.0.1:$port/startgame?
logintexts=LOADING
loginTextX=60
loginTextY=60
closeMsg=Quit the launcher?
notityTitle=E2E tray
notifyCloseTitle=Quit
linkCount=4
spid=e2e_data

[link1]
type=1
url=http://127.0.0.1:$port/opened?a=1;b=2
x=60
y=370

[link2]
type=2
x=560
y=24

[link3]
type=3
x=592
y=24

[link4]
type=4
url=http://127.0.0.1:$port/index.html
x=60
y=130
width=520
height=220
CG
client="$work/bin/Launcher"
mkdir -p "$work/bin"
"$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$client" >/dev/null

start_client() {  # start_client LOGFILE [ARGS...]
    log="$1"
    shift
    LAUNCHER_LOG="$log" "$client" "$@" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
}

# --- 0. an executable without a package: the start-up failure shows as a message box ------------------
LAUNCHER_LOG="$work/run0.log" "$launcher_bin" >"$work/run0.out" 2>&1 &
bare_pid=$!
pids+=("$bare_pid")
xdotool search --sync --onlyvisible --name '^启动失败$' >/dev/null 2>&1 || true
sleep 0.5
shot 00-no-package.png
check "start-up failure shown in a box" test "$(xdotool search --onlyvisible --name '^启动失败$' | wc -l)" -ge 1
xdotool key Return
exit_code=-1
check "the box ends the program" wait_gone "$bare_pid" 10
check "failure exit code" test "$exit_code" = 1
check "failure logged" grep -q "message box: 没有附加配置文件" "$work/run0.log"

# --- 1. with a compositor: looks, loading text, link button, context menu, minimise, close --------------
xcompmgr >/dev/null 2>&1 &
compositor_pid=$!
pids+=("$compositor_pid")
sleep 0.3
start_client "$work/run1.log"
xdotool search --sync --onlyvisible --name '^E2E Launcher$' >/dev/null 2>&1 || true
wait_log "launcher: .* link buttons" 10 || true
sleep 0.5
window_origin
shot 01-loading.png
loading_done_early=0
grep -q "first page complete" "$log" && loading_done_early=1
say "picture window at $wx,$wy"
check "picture window centred on the work area" test "$wx,$wy" = "320,292"
check "the page was still loading when the loading text was shot" test "$loading_done_early" = 0
# The text itself: grey glyph pixels on its black background, where the settings put it.
text_pixels="$(count_colour "$shots/01-loading.png" $((wx + 60)) $((wy + 60)) 80 20 '#777777')"
black_pixels="$(count_colour "$shots/01-loading.png" $((wx + 60)) $((wy + 60)) 80 20 '#000000')"
say "loading text area: $text_pixels text pixels, $black_pixels black"
check "loading text drawn on black before the page completes" \
    test "$text_pixels" -ge 15 -a "$black_pixels" -ge 100
check "HTML area hidden while loading" test "$(pixel "$shots/01-loading.png" $((wx + 300)) $((wy + 300)))" = "2A4D8F"
check "first page completes" wait_log "launcher: first page complete" 20
p2="$shots/02-page.png"
# The web engine paints the page a moment after it completed (longer on a busy machine).
for _ in $(seq 30); do
    sleep 0.5
    shot 02-page.png
    [ "$(pixel "$p2" $((wx + 400)) $((wy + 300)))" = "F0E0C0" ] && break
done
check "loading text gone once the page completed" test "$(pixel "$p2" $((wx + 61)) $((wy + 61)))" = "2A4D8F"
check "page shown in its area" test "$(pixel "$p2" $((wx + 400)) $((wy + 300)))" = "F0E0C0"
check "game link of the page at its place" test "$(pixel "$p2" $((wx + 62)) $((wy + 132)))" = "C03030"
check "link button picture at its place" test "$(pixel "$p2" $((wx + 100)) $((wy + 385)))" = "E0C020"
check "minimise button at its place" test "$(pixel "$p2" $((wx + 572)) $((wy + 36)))" = "20C0E0"
check "close button at its place" test "$(pixel "$p2" $((wx + 604)) $((wy + 36)))" = "E02020"
check "transparent corner shows the desktop" \
    test "$(pixel "$p2" $((wx + 2)) $((wy + 2)))" = "$(pixel "$p2" $((wx - 5)) $((wy - 5)))"
strip="$(pixel "$p2" $((wx + 300)) $((wy + 435)))"
desk="$(pixel "$p2" $((wx + 300)) $((wy + 445)))"
say "half-transparent strip $strip over desktop $desk"
check "half-transparent pixels blend with the desktop" blends_half "$strip" FF0000 "$desk"
check "no scroll bar on a tall page" test "$(pixel "$p2" $((wx + 575)) $((wy + 200)))" = "F0E0C0"
check "page finds no window.external" grep -q "GET /probe?external=undefined" "$work/access.log"

# A right click in the page opens no menu: the screen stays as it was.
xdotool mousemove $((wx + 400)) $((wy + 250)) click 3
sleep 0.7
shot 03-right-click.png
convert "$p2" -crop 300x200+$((wx + 400))+$((wy + 250)) "$work/before.png"
convert "$shots/03-right-click.png" -crop 300x200+$((wx + 400))+$((wy + 250)) "$work/after.png"
check "no context menu in the page" test "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)" = "0"
xdotool key Escape

# The wheel scrolls the tall page (its own scroll bars are hidden, not its scrolling), and back.
xdotool mousemove $((wx + 400)) $((wy + 250)) click --repeat 4 --delay 80 5
sleep 0.7
shot 03-scrolled.png
check "the wheel scrolls the page" test "$(pixel "$shots/03-scrolled.png" $((wx + 62)) $((wy + 132)))" != "C03030"
xdotool click --repeat 8 --delay 80 4
sleep 0.7
shot 03-scrolled-back.png
check "and scrolls it back" test "$(pixel "$shots/03-scrolled-back.png" $((wx + 62)) $((wy + 132)))" = "C03030"

# The link button opens its address with the default handler, ";" turned into "&".
xdotool mousemove $((wx + 100)) $((wy + 385)) mousedown 1
sleep 0.3
shot 04-button-pressed.png
check "pressed picture while held" test "$(pixel "$shots/04-button-pressed.png" $((wx + 100)) $((wy + 385)))" = "806010"
xdotool mouseup 1
for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.1; done
check "link button opened its address" grep -qx "http://127.0.0.1:$port/opened?a=1&b=2" "$opened"

# The picture and its controls are one window to the window manager: nothing it does can split them.
check "the launcher is one window" test "$(visible_windows)" = 1
launcher_id="$(xdotool search --onlyvisible --name '^E2E Launcher$' | head -1)"
xdotool mousemove $((wx + 400)) $((wy + 300)) click 1
sleep 0.3
check "a click in the page activates the launcher window itself" test "$(xdotool getactivewindow)" = "$launcher_id"
check "the launcher has its taskbar entry" sh -c "! xprop -id $launcher_id _NET_WM_STATE | grep -q SKIP_TASKBAR"

# Minimise: the launcher leaves the screen, and comes back whole.
xdotool mousemove $((wx + 572)) $((wy + 36)) click 1
for _ in $(seq 30); do [ "$(visible_windows)" = 0 ] && break; sleep 0.1; done
shot 05-minimised.png
check "minimise hides the launcher" test "$(visible_windows)" = 0
xdotool windowactivate "$launcher_id" 2>/dev/null || true
for _ in $(seq 30); do [ "$(visible_windows)" = 1 ] && break; sleep 0.1; done
sleep 0.5
check "restoring brings the launcher back" test "$(visible_windows)" = 1
window_origin
shot 05-restored.png
check "restored with its page" test "$(pixel "$shots/05-restored.png" $((wx + 400)) $((wy + 300)))" = "F0E0C0"
sizes="$(xwininfo -id "$launcher_id" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h}')"
check "the window is the picture's size ($sizes)" test "$sizes" = "640x440"

# Close asks first; Cancel is the default and keeps the launcher.
xdotool mousemove $((wx + 604)) $((wy + 36)) click 1
xdotool search --sync --onlyvisible --name '^E2EGame$' >/dev/null 2>&1 || true
sleep 0.5
shot 06-close-question.png
xdotool key Return
check "Enter answers Cancel" wait_log "question answered: Cancel" 5
sleep 0.3
check "launcher still open after Cancel" kill -0 "$client_pid"
xdotool mousemove $((wx + 604)) $((wy + 36)) click 1
xdotool search --sync --onlyvisible --name '^E2EGame$' >/dev/null 2>&1 || true
sleep 0.3
# The launcher with a page starts the game's player while it shows; closed without playing, the player
# and every web process go with it.
check "the game's player starts while the launcher shows" wait_log "game player: starting ahead of the game" 20
launcher_webs="$(web_processes "$client_pid" | tr '\n' ' ')"
check "a web process for the page and one for the player ($launcher_webs)" test "$(wc -w <<<"$launcher_webs")" = 2
xdotool key alt+o
exit_code=-1
check "OK closes the launcher" wait_gone "$client_pid" 10
check "clean exit after close" test "$exit_code" = 0
check "close logged" grep -q "launcher: closed by the user" "$log"
check "no game follows: the player started ahead ends" grep -q "game player: no game follows" "$log"
webs_gone() { for p in $launcher_webs; do kill -0 "$p" 2>/dev/null && return 1; done; return 0; }
wait_webs_gone() { for _ in $(seq 50); do webs_gone && return 0; sleep 0.1; done; return 1; }
check "no web process is left behind" wait_webs_gone
kill "$compositor_pid" 2>/dev/null || true
sleep 0.3

# --- 2. without a compositor: shapes, drag, F5, the game link -------------------------------------------
start_client "$work/run2.log"
check "second run: page completes" wait_log "launcher: first page complete" 20
sleep 0.5
window_origin
shot 07-no-compositor.png
p7="$shots/07-no-compositor.png"
check "no compositor: transparent corner still shows the desktop" \
    test "$(pixel "$p7" $((wx + 2)) $((wy + 2)))" = "336633"
check "no compositor: companion lets the picture show between controls" \
    test "$(pixel "$p7" $((wx + 30)) $((wy + 100)))" = "2A4D8F"
# Along the rounded corner only desktop and panel colours show: no dark fringe of faint edge pixels.
dark="$(convert "$p7" -crop 44x44+$wx+$wy -colorspace Gray -fx 'u<0.12?1:0' -format '%[fx:round(mean*w*h)]' info:)"
check "no compositor: no dark pixels along the rounded edge ($dark)" test "$dark" = 0
# Dragging the picture moves the launcher with the pointer, during the drag as well as after it.
launcher_position() {
    xdotool search --onlyvisible --name '^E2E Launcher$' | head -1 | xargs -r xdotool getwindowgeometry --shell |
        grep -E '^(X|Y)=' | tr '\n' ' '
}
xdotool mousemove $((wx + 30)) $((wy + 100)) mousedown 1 mousemove $((wx + 55)) $((wy + 120)) sleep 0.1 \
    mousemove $((wx + 80)) $((wy + 140)) sleep 0.5
during="$(launcher_position)"
say "during the drag: $during"
check "during the drag the launcher stays at the pointer" test "$during" = "X=$((wx + 50)) Y=$((wy + 40)) "
xdotool mousemove $((wx + 130)) $((wy + 180)) sleep 0.3 mouseup 1
for _ in $(seq 30); do
    position="$(launcher_position)"
    [ "$position" = "X=$((wx + 100)) Y=$((wy + 80)) " ] && break
    sleep 0.1
done
say "after the drag: $position"
check "drag moved the launcher" test "$position" = "X=$((wx + 100)) Y=$((wy + 80)) "
window_origin
shot 08-dragged.png
# F5 in the page reloads it.
xdotool mousemove $((wx + 400)) $((wy + 300)) click 1
sleep 0.2
xdotool key F5
check "F5 reloads the page" wait_log "launcher: reload area 0 with http://127.0.0.1:$port/index.html" 5
wait_log "page complete.*index.html" 10 || true
sleep 3.5
# Pages open new windows in the default handler, web addresses only.
xdotool mousemove $((wx + 60 + 340)) $((wy + 160)) click 1
xdotool mousemove $((wx + 60 + 440)) $((wy + 160)) click 1
for _ in $(seq 50); do grep -q "from=page" "$opened" 2>/dev/null && break; sleep 0.1; done
check "page link to a new window opened by the default handler" grep -qx "http://127.0.0.1:$port/opened?from=page" "$opened"
check "page link of another scheme refused" wait_log "asked to open mailto:someone@example.invalid; only web addresses" 5
check "nothing but web addresses reached the handler" test "$(grep -vc '^http://' "$opened")" = 0
# The game link in the page: the launcher hands over the game address, closes and the game flow starts
# (this site answers no game parameters, so the loading window stays at its first step).
xdotool mousemove $((wx + 100)) $((wy + 150)) click 1
check "game flow starts with the loading window" wait_log "game flow: loading window for sid=42" 10
for _ in $(seq 30); do [ "$(visible_windows)" = 0 ] && break; sleep 0.1; done
check "game link closes the launcher" test "$(visible_windows)" = 0
check "game address logged" grep -q "game address: sid=42" "$log"
kill "$client_pid" 2>/dev/null || true

# --- 3. started with an argument: hidden in the tray ------------------------------------------------------
# Without a tray the icon cannot be seen: the launcher shows itself instead.
start_client "$work/run3-no-tray.log" /autorun
check "hidden start without a tray: the window shows instead" wait_log "no tray shows the icon" 10
for _ in $(seq 30); do [ "$(visible_windows)" = 1 ] && break; sleep 0.1; done
check "hidden start without a tray: the launcher visible" test "$(visible_windows)" = 1
kill "$client_pid" 2>/dev/null || true
wait_gone "$client_pid" 5 || true
trayer --edge top --align right --widthtype request --height 32 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
sleep 0.7
tray_icon_centre() {  # sets tx, ty to the centre of the launcher's tray icon
    local id
    id="$(xdotool search --onlyvisible --name '^E2E tray$' 2>/dev/null | head -1)"
    [ -n "$id" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    tx=$((X + WIDTH / 2))
    ty=$((Y + HEIGHT / 2))
}
start_client "$work/run3.log" /autorun
check "hidden start: tray icon added" wait_log "tray icon added: E2E tray" 10
sleep 1.5
shot 09-hidden.png
check "hidden start: nothing shown" test "$(visible_windows)" = 0
check "hidden start: state logged" grep -q "start hidden 1" "$log"
check "hidden start: icon shown by the tray" tray_icon_centre
xdotool mousemove "$tx" "$ty" click 1
for _ in $(seq 30); do [ "$(visible_windows)" = 1 ] && break; sleep 0.1; done
check "tray click shows the launcher" test "$(visible_windows)" = 1
check "tray click removes the icon" wait_log "tray icon removed" 5
sleep 0.5
shot 10-from-tray.png
kill "$client_pid" 2>/dev/null || true

start_client "$work/run4.log" /autorun
wait_log "tray icon added: E2E tray" 10 || true
sleep 1
tray_icon_centre || true
xdotool mousemove "$tx" "$ty" click 3
sleep 0.7
shot 11-tray-menu.png
xdotool key Down Return
exit_code=-1
check "tray menu Quit closes the launcher without asking" wait_gone "$client_pid" 10
check "tray menu close logged" grep -q "launcher: closed from the tray menu" "$log"
check "no question asked" test "$(grep -c "question:" "$log")" = 0

say "screenshots in $shots"
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
