#!/usr/bin/env bash
# A game window that is minimised or hidden to the tray stops drawing its movie, and the movie runs on
# unseen, as in the Flash player: its timer ticks and its connection to the file service answers meanwhile,
# and it is drawn again when the window comes back. The demo operator's flow with a probe movie
# (tests/e2e/movies/TickProbe.hx) that reports every second, a status notifier watcher on a session bus of
# the test's own standing in for the tray. Also checks the drawing chosen for this machine and that the game is drawn with it.
# Usage: still_frame_e2e.sh LAUNCHER LAUNCHER_TOOL TICK_MOVIE OUTPUT_DIR
set -euo pipefail
export NO_AT_BRIDGE=1 GTK_A11Y=none
if [ -z "${STILL_FRAME_E2E_PRIVATE_BUS:-}" ]; then
    exec dbus-run-session -- env STILL_FRAME_E2E_PRIVATE_BUS=1 bash "$0" "$@"
fi

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
demo="$(cd "$(dirname "$0")/../../demo" && pwd)"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"
watcher_py=(/usr/bin/python3 "$(dirname "$0")/sni_watcher.py")

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"
watcher_log="$work/watcher.log"
"${watcher_py[@]}" serve "$watcher_log" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$watcher_log" 2>/dev/null && break; sleep 0.1; done

game_window() { xdotool search --onlyvisible --name '^Demo Game$' 2>/dev/null | head -1; }
any_game_window() { xdotool search --name '^Demo Game$' 2>/dev/null | tail -1; }
shown() { [ -n "$(game_window)" ]; }
wait_shown() { for _ in $(seq 100); do shown && return 0; sleep 0.1; done; return 1; }
wait_hidden() { for _ in $(seq 100); do shown || return 0; sleep 0.1; done; return 1; }
# The movie's latest report: "N F A B" (seconds it ran, frames, the tick the last file answer was for, its
# size).
last_tick() { grep -o "movie command 5 | tick .*" "$log" | tail -1 | awk '{print $6, $8, $10, $12}'; }
ticks() { last_tick | cut -d' ' -f1; }
wait_ticks_above() {  # waits up to $2 seconds for more than $1 ticks
    local i
    for ((i = 0; i < ${2:-20} * 10; i++)); do [ "$(ticks)" -gt "$1" ] 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
connection_kept() { ! grep -q "movie command 5 | socket \(closed\|error\)" "$log"; }
# The stage (640x480) fills the maximised movie area (1280x994 from y 30) at twice its size, centred.
drawn_right() {
    shot_until "$1" 640 527 E0C040 20 && [ "$(pixel "$shots/$1" 100 200)" = 305070 ]
}

log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
check "launcher page shown" wait_log "first page complete" 60
play_now
check "the probe reaches the file service" wait_log "movie command 5 | connected" 120
check "the probe runs" wait_ticks_above 2 20
if compgen -G "/dev/dri/renderD*" >/dev/null; then
    check "hardware GL: Ruffle's WebGL renderer, composited" \
        grep -q "flash: hardware GL: renderer webgl, quality high, compositing on" "$log"
else
    check "software GL: Ruffle's canvas renderer, no GL compositing" \
        grep -q "flash: software GL: renderer canvas, quality high, compositing off" "$log"
fi
check "the game is drawn" drawn_right 01-shown.png

# Where a window went that is not shown: withdrawn to the tray (unmapped, in no iconic state, the client's
# item registered with the watcher), or minimised (iconic).
in_tray() {
    local id
    id="$(any_game_window)"
    [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsUnMapped" &&
        ! xprop -id "$id" WM_STATE _NET_WM_STATE | grep -q "Iconic\|_NET_WM_STATE_HIDDEN" &&
        grep -q "^registered org\.kde\.StatusNotifierItem-$client_pid-" "$watcher_log"
}
minimised() { xprop -id "$(any_game_window)" WM_STATE 2>/dev/null | grep -q Iconic; }

# pause_and_resume NAME PUT-AWAY BRING-BACK WAIT-GONE WHERE-IT-WENT
pause_and_resume() {
    local name="$1" away="$2" back="$3" gone="$4" where="$5" before during after hidden_count
    hidden_count="$(grep -c "page hidden" "$log" || true)"
    eval "$away"
    check "$name: the window goes" "$gone"
    check "$name: where the window went ($where)" "$where"
    check "$name: the page is hidden and the movie runs undrawn" \
        wait_log_count "page hidden: the movie runs undrawn" $((hidden_count + 1)) 10
    sleep 0.5
    before="$(ticks)"
    sleep 3
    during="$(ticks)"
    check "$name: the movie runs meanwhile ($before -> $during ticks)" test "$during" -ge $((before + 2))
    check "$name: its connection answers meanwhile" test "$(last_tick | cut -d' ' -f3)" -ge $((during - 2))
    eval "$back"
    check "$name: the window is back" wait_shown
    check "$name: the page is shown again" wait_log_count "page shown again" $((hidden_count + 1)) 10
    check "$name: the movie's counter goes on" wait_ticks_above $((during + 2)) 20
    after="$(last_tick)"
    check "$name: its frames go on ($after)" test "$(cut -d' ' -f2 <<<"$after")" -gt 0
    check "$name: its connection answers what it asks after the pause" \
        test "$(cut -d' ' -f3 <<<"$after")" -gt "$during" -a "$(cut -d' ' -f4 <<<"$after")" -gt 0
    check "$name: its connection stayed open" connection_kept
}
pause_and_resume "minimised" 'xdotool windowminimize "$(game_window)"' \
    'xdotool windowactivate "$(any_game_window)" 2>/dev/null || xdotool windowmap "$(any_game_window)"' wait_hidden \
    minimised
check "drawn again after the minimise" drawn_right 02-after-minimise.png
# The boss key: 106 pixels left of the maximised window's right edge, 4 below its top.
pause_and_resume "hidden to the tray" 'xdotool mousemove 1185 15 sleep 0.2 click 1 mousemove 640 1000' \
    '"${watcher_py[@]}" activate >/dev/null' wait_hidden in_tray
check "drawn again after the tray" drawn_right 03-after-tray.png
check "frames drawn and repeats dropped are logged" grep -q "page shown again (frames drawn [0-9]*, repeats dropped [1-9]" "$log"

kill "$client_pid" 2>/dev/null || true
wait_gone "$client_pid" 10 || true
finish
