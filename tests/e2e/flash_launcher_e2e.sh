#!/usr/bin/env bash
# The Flash launcher as a player meets it: a package with BoPlaySwf and a launcher movie that draws a
# round launcher on a white stage as large as the screen, the real packed Launcher under Xvfb with
# openbox, once with a compositor (xcompmgr) and once without, an xev window below the launcher to see
# where clicks on white go, the recorder as the default handler for web addresses.
# Usage: flash_launcher_e2e.sh LAUNCHER LAUNCHER_TOOL LAUNCHER_MOVIE OUTPUT_DIR
set -euo pipefail

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"

start_desktop
record_opened_addresses
# The desktop's colour as a screenshot shows it (a compositor paints the desktop its own way).
desktop_colour() {
    shot desktop.png
    desk="$(pixel "$shots/desktop.png" 1100 900)"
    say "desktop colour $desk"
}

# --- the package: three links (one of them no web address), the launcher picture for "end" -------------
pkg="$work/package"
mkdir -p "$pkg/config"
cp "$movie" "$pkg/config/launcher.swf"
convert -size 400x300 xc:'#c0a020' "$pkg/config/main1.png"
cat >"$pkg/config/cg.txt" <<CG
[global]
title=E2E Flash
initname=E2EFlash
BoPlaySwf=1
spid=e2e_flash
linkCount=3

[link1]
url=http://127.0.0.1:9/one?a=1
[link2]
url=file:///etc/passwd
[link3]
url=https://example.invalid/three
CG
client="$work/bin/Launcher"
mkdir -p "$work/bin"
"$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$client" >/dev/null

# A window below the launcher's white area that records the presses it receives.
xev -geometry 200x200+700+600 -name 'E2E below' >"$work/xev.out" 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --name '^E2E below$' >/dev/null 2>&1 || true
below_presses() { grep -c '^ButtonPress' "$work/xev.out" || true; }

start_client() {  # start_client LOGFILE
    log="$1"
    LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
}
dialog_shown() { test -n "$(xdotool search --onlyvisible --name '^E2E Flash$' 2>/dev/null | head -1)"; }
click_at() { xdotool mousemove "$1" "$2" sleep 0.2 click 1; }
calls() { grep -c "flash launcher: call $1 " "$log" || true; }
opened_has() {
    for _ in $(seq 30); do grep -qx -- "$1" "$opened" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
# Buttons of the launcher movie (centres on the screen).
link1="260 350" link2="330 350" link3="400 350" link9="470 350"
minimal="260 420" fsquit="330 420" callquit="400 420" endcall="470 420" toggle="330 490"

# Clicks on white must reach the window below, and the movie must not see them.
check_click_through() {  # check_click_through NAME
    local before_presses before_drags
    before_presses="$(below_presses)"
    before_drags="$(grep -c 'call drag' "$log" || true)"
    click_at 800 700
    sleep 0.7
    check "$1: a click on white reaches the window below" test "$(below_presses)" -gt "$before_presses"
    check "$1: the movie does not see that click" test "$(grep -c 'call drag' "$log" || true)" = "$before_drags"
}
# The block of the movie comes and goes; the window's shape follows it.
check_block() {  # check_block NAME SHOT-PREFIX
    click_at $toggle
    check "$1: the block drawn on white shows" shot_until "$2-block-shown.png" 950 250 803010
    click_at 950 250
    check "$1: the block takes clicks" wait_log "flash launcher: call block " 5
    click_at $toggle
    check "$1: where the block was, the desktop shows again" shot_until "$2-block-gone.png" 950 250 "$desk"
}
check_looks() {  # check_looks NAME SHOT
    local p="$shots/$2"
    check "$1: the launcher disc is drawn" test "$(pixel "$p" 400 250)" = "2A4D8F"
    check "$1: its buttons are drawn" test "$(pixel "$p" 260 350)$(pixel "$p" 470 420)" = "C03030208020"
    check "$1: white shows the desktop" test "$(pixel "$p" 1100 900)" = "$desk"
    check "$1: white beside the disc shows the desktop" test "$(pixel "$p" 650 400)" = "$desk"
    check "$1: white at the screen's corner shows the desktop" test "$(pixel "$p" 0 0)" = "$desk"
}

# --- 1. with a compositor -----------------------------------------------------------------------------
xcompmgr >/dev/null 2>&1 &
compositor_pid=$!
pids+=("$compositor_pid")
sleep 0.5
desktop_colour
start_client "$work/run1.log"
check "the movie starts" wait_log "flash launcher: call ready " 40
check "the movie's start command does nothing" grep -q "flash launcher: command start (launcher) -> 0" "$log"
shot_until 01-composited.png 400 250 2A4D8F || true
check_looks "composited" 01-composited.png
check "the dialog covers the screen from its corner" \
    test "$(xwininfo -name 'E2E Flash' | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')" = "0 0 1280 1024"
check_click_through "composited"
check_block "composited" 02

# Links: "!1" and "!3" open web addresses; "!2" is no web address, "!9" no link.
click_at $link1
check "!1 opens link 1" opened_has "http://127.0.0.1:9/one?a=1"
click_at $link2
check "!2 with a file address is refused" wait_log "link 2 (file:///etc/passwd) is not a web address" 5
click_at $link9
check "!9 is not a link" wait_log "flash launcher: call !9 -> 0" 5
click_at $link3
check "!3 opens link 3" opened_has "https://example.invalid/three"
check "only the two web addresses were opened" test "$(wc -l <"$opened")" = 2
check "the dialog stays after links" dialog_shown

# The mouse: a drag reaches the movie as press and release only; right presses not at all.
# The player itself moves its pointer to where the release happens, as part of the release: at most
# that one move may show; the six moves of the drag must not.
before_drags="$(grep -c 'call drag' "$log" || true)"
xdotool mousemove 400 540 mousedown 1 sleep 0.2
for x in 405 410 415 420 425 430; do xdotool mousemove "$x" 550 sleep 0.1; done
xdotool mouseup 1
for _ in $(seq 50); do [ "$(grep -c 'call drag' "$log" || true)" -gt "$before_drags" ] && break; sleep 0.1; done
drag_report="$(grep -o 'call drag[0-9]*' "$log" | tail -1)"
say "after the drag: $drag_report"
# Every release of a button reports, so the last report may be an older one: this drag must add its own.
check "the drag's release reaches the movie" test "$(grep -c 'call drag' "$log" || true)" -gt "$before_drags"
check "a drag reaches the movie as press and release without its moves" \
    test "$drag_report" = "call drag0" -o "$drag_report" = "call drag1"
shot 03-before-right.png
xdotool mousemove 400 560 sleep 0.2 click 3
sleep 1
shot 04-right-click.png
check "a right press does not reach the movie" test "$(calls rightdown)" = 0
check "no menu after a right press" test "$(compare -metric AE "$shots/03-before-right.png" \
    "$shots/04-right-click.png" null: 2>&1)" = "0"

# Escape and Enter go to the movie and do not close the dialog.
xdotool key Escape
check "Escape reaches the movie" wait_log "flash launcher: call key27 " 5
xdotool key Return
check "Enter reaches the movie" wait_log "flash launcher: call key13 " 5
sleep 0.3
check "Escape and Enter leave the dialog open" dialog_shown

# "minimal" minimises; the window comes back from the window list.
click_at $minimal
for _ in $(seq 30); do dialog_shown || break; sleep 0.1; done
check "minimal minimises the dialog" test "$(dialog_shown && echo shown || echo gone)" = gone
xdotool windowactivate "$(xdotool search --name '^E2E Flash$' | head -1)" 2>/dev/null || true
for _ in $(seq 30); do dialog_shown && break; sleep 0.1; done
check "the dialog comes back" dialog_shown

# The fscommand "quit" ends the dialog with cancel and the program with it.
sleep 0.5
click_at $fsquit
exit_code=-1
check "fscommand quit ends the program" wait_gone "$client_pid" 10
check "fscommand quit: cancel" grep -q "Flash launcher ended with 2" "$log"
check "clean exit" test "$exit_code" = 0
kill "$compositor_pid" 2>/dev/null || true
sleep 0.5
desktop_colour
check "the desktop without a compositor is the root colour" test "$desk" = 336633

# --- 2. without a compositor: the shape cuts the white away -------------------------------------------
start_client "$work/run2.log"
check "no compositor: the movie starts" wait_log "flash launcher: call ready " 40
shot_until 05-no-compositor.png 400 250 2A4D8F || true
check_looks "no compositor" 05-no-compositor.png
check_click_through "no compositor"
check_block "no compositor" 06
# The player's web process killed (as the out-of-memory killer would): the movie starts again in a fresh one.
for pid in $(web_processes "$client_pid"); do kill -9 "$pid" || true; done
check "killed player: the cause is logged" \
    wait_log "flash launcher: the launcher movie stopped: its web process died .*; starting it again" 10
check "killed player: the movie starts again" wait_log_count "flash launcher: call ready " 2 40
shot_until 07-started-again.png 400 250 2A4D8F || true
check_looks "started again" 07-started-again.png
click_at $callquit
exit_code=-1
check "the call quit ends the program" wait_gone "$client_pid" 10
check "the call quit: OK" grep -q "Flash launcher ended with 1" "$log"

# --- 3. "end" moves on to the launcher window -----------------------------------------------------------
start_client "$work/run3.log"
check "third run: the movie starts" wait_log "flash launcher: call ready " 40
sleep 0.5
click_at $endcall
check "end opens the launcher window" wait_log "front end: launcher window" 10
sleep 1.5
shot 07-launcher-window.png
p7="$shots/07-launcher-window.png"
check "the launcher picture is shown centred" test "$(pixel "$p7" 640 512)" = "C0A020"
check "the launcher movie is gone" test "$(pixel "$p7" 400 250)" = "$desk"
check "the Flash launcher waits for the launcher window" kill -0 "$client_pid"
check "the Flash launcher's run has not ended" test "$(grep -c 'Flash launcher ended' "$log" || true)" = 0

say "screenshots in $shots"
finish
