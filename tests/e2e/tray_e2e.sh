#!/usr/bin/env bash
# The tray and the boss key as a player meets them, on a session bus of the test's own: with a
# StatusNotifierWatcher (tests/e2e/sni_watcher.py, standing in for the desktop's tray host) the boss key
# hides the game window to the registered item and the host's Activate brings it back; the item's menu is
# read and clicked as a host does; the launcher's hidden start waits in the item. Without a watcher and
# without an X11 tray the boss key minimises the window, and the window comes back.
# Usage: tray_e2e.sh LAUNCHER LAUNCHER_TOOL DEMO_MOVIE OUTPUT_DIR
set -euo pipefail
export NO_AT_BRIDGE=1 GTK_A11Y=none

if [ -z "${TRAY_E2E_PRIVATE_BUS:-}" ]; then
    exec dbus-run-session -- env TRAY_E2E_PRIVATE_BUS=1 bash "$0" "$@"
fi

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"
watcher_py=(/usr/bin/python3 "$(dirname "$0")/sni_watcher.py")

cat >"$work/openbox.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>30</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
RC
start_desktop "$work/openbox.xml"
site="$work/site"
mkdir -p "$site"
printf '<!DOCTYPE html><html><body style="margin:0;background:#f0e0c0">Launcher page</body></html>' >"$site/index.html"
start_nginx "$site"

# --- two packages: the game window opened at once (firstUrl), and the launcher window -------------------
pack() {  # pack NAME FIRST-URL
    local pkg="$work/$1"
    mkdir -p "$pkg/config"
    convert -size 256x160 xc:'#000000' -fill '#405070' -draw 'rectangle 0,0 75,29' \
        -fill '#d03030' -draw 'rectangle 0,40 21,109' -fill '#20a0a0' -draw 'rectangle 24,40 45,109' \
        "$pkg/config/style.png"
    convert -size 64x64 xc:'#2a4d8f' "$pkg/config/main1.png"
    convert -size 24x24 xc:'#ffd000' "$pkg/config/logo.png"
    {
        printf '[global]\ntitle=E2E Tray\ninitname=E2ETray\nfirstUrl=%s\naesKey=0123456789abcdef\n' "$2"
        printf 'gameheader=http://127.0.0.1:%s/startgame?\n' "$port"
        printf 'spid=e2e_tray\ncloseMsg=Quit the game?\nnotityTitle=E2E tray icon\nnotifyCloseTitle=Quit now\n'
        printf 'minGameWidth=900\nminGameHeight=600\nlogx=8\nlogy=3\ntitlex=40\ntitley=6\ntitleColor=16777215\npicCount=10\ngameButtonCount=2\nmenuCount=0\nlinkCount=1\n'
        for n in 1 2 3 4 5 6 7 8; do echo "edgeImage$n=$n"; done
        edges=("0 0 8 30" "8 0 16 30" "24 0 8 30" "32 0 6 16" "38 0 6 16" "44 0 8 8" "52 0 16 6" "68 0 8 8")
        for n in 1 2 3 4 5 6 7 8; do
            read -r x y w h <<<"${edges[$((n - 1))]}"
            printf '[gamePic%d]\nx=%d\ny=%d\nwidth=%d\nheight=%d\n' "$n" "$x" "$y" "$w" "$h"
        done
        printf '[gamePic9]\nx=0\ny=40\nwidth=22\nheight=22\ninterval=2\n'
        printf '[gamePic10]\nx=24\ny=40\nwidth=22\nheight=22\ninterval=2\n'
        # Close at the right end, the boss key beside it.
        printf '[gamebutton1]\ntype=5\nx=-28\ny=4\nimage=9\ntitle=\n'
        printf '[gamebutton2]\ntype=8\nx=-54\ny=4\nimage=10\ntitle=\n'
        printf '[link1]\ntype=4\nurl=http://127.0.0.1:%s/index.html\nx=0\ny=0\nwidth=64\nheight=64\n' "$port"
    } >"$pkg/config/cg.txt"
    mkdir -p "$work/$1-bin/e2e_tray"
    "$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$work/$1-bin/Launcher" >/dev/null
    "$tool_bin" encipher --key 0123456789abcdef "$movie" "$work/$1-bin/e2e_tray/GameFrame.dat" >/dev/null
}
pack game "http://127.0.0.1:$port/game"
pack launcher ""

start_client() {  # start_client PACKAGE LOGFILE [ARGS...]
    local bin="$work/$1-bin/Launcher"
    log="$2"
    shift 2
    LAUNCHER_LOG="$log" "$bin" "$@" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
}
stop_client() {
    kill "$client_pid" 2>/dev/null || true
    wait_gone "$client_pid" 10 || kill -9 "$client_pid" 2>/dev/null || true
}
start_watcher() {  # start_watcher [--no-host]
    watcher_log="$work/watcher-$RANDOM.log"
    "${watcher_py[@]}" serve "$watcher_log" "$@" &
    watcher_pid=$!
    pids+=("$watcher_pid")
    for _ in $(seq 50); do grep -q ready "$watcher_log" 2>/dev/null && break; sleep 0.1; done
}
stop_watcher() { kill "$watcher_pid" 2>/dev/null || true; wait "$watcher_pid" 2>/dev/null || true; }
game_window() { xdotool search --onlyvisible --name '^E2E Tray$' 2>/dev/null | head -1; }
any_game_window() { xdotool search --name '^E2E Tray$' 2>/dev/null | head -1; }
wait_shown() { for _ in $(seq "${1:-50}"); do [ -n "$(game_window)" ] && return 0; sleep 0.1; done; return 1; }
wait_hidden() { for _ in $(seq "${1:-50}"); do [ -z "$(game_window)" ] && return 0; sleep 0.1; done; return 1; }
# Back as it went: maximised over the work area (1280x994 from y = 30).
maximised() {
    local id
    for _ in $(seq 30); do
        id="$(game_window)"
        [ -n "$id" ] && [ "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')" = "0 30 1280 994" ] && return 0
        sleep 0.1
    done
    return 1
}
minimised() {
    for _ in $(seq 30); do
        xprop -id "$(any_game_window)" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN && return 0
        sleep 0.1
    done
    return 1
}
# The game window is maximised over the work area (1280x994 from y = 30): the boss key's centre.
# The window is laid out (maximised, its title-bar buttons in place) once the movie has had its first
# call; a loaded machine can show the window well before that, and a click then finds no button.
game_ready() {
    wait_log "movie command" 90 || true
    sleep 1
}
boss_key() { xdotool mousemove $((1280 - 54 + 11)) $((30 + 4 + 11)) sleep 0.2 click 1; }
quiet_stderr() { ! grep -E "Gtk-CRITICAL|Gtk-WARNING|GLib-GIO-CRITICAL|GLib-CRITICAL" "$log.out"; }
# The bus name of the client's item, as it registered with the watcher.
item_name() { sed -n "s/^registered \(org\.kde\.StatusNotifierItem-$client_pid-[0-9]*\) .*/\1/p" "$watcher_log" | tail -1; }
# Whether a bus name has an owner: the item is there for a host as long as its name is.
on_bus() {
    [ -n "$1" ] && [ "$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null)" = "(true,)" ]
}
gone_from_bus() { for _ in $(seq 50); do on_bus "$1" || return 0; sleep 0.1; done; return 1; }

# --- 1. a tray host through the watcher -------------------------------------------------------------------
start_watcher
start_client game "$work/sni.log"
check "game window shown" wait_shown 300
game_ready
shot 01-game.png
boss_key
check "boss key hides the game window" wait_hidden
check "tray chosen: the status notifier item" wait_log "tray: status notifier item (watcher present)" 5
check "the item registered with the watcher" wait_log "item registered with the status notifier watcher" 10
check "the watcher recorded the item" grep -q "^registered .*org.kde.StatusNotifierItem-$client_pid-" "$watcher_log"
check "not minimised: hidden in the tray" test -z "$(game_window)" -a "$(grep -c "minimising" "$log")" = 0
sleep 3.5
check "still hidden once the tray's time is over" test -z "$(game_window)"
shot 02-hidden-in-tray.png
check "the item's menu: the close item" test "$("${watcher_py[@]}" menu)" = "1 Quit now"
"${watcher_py[@]}" activate || true
check "Activate brings the game window back" wait_shown
check "back maximised, as it went" maximised
check "Activate logged as the host's" grep -q "tray: activated by the tray host" "$log"
sleep 0.7
shot 03-back-from-tray.png
"${watcher_py[@]}" activate || true
check "Activate on a shown window hides it" wait_hidden
"${watcher_py[@]}" activate || true
check "and the next brings it back" wait_shown
# The menu's close item, clicked as a host does: the question comes, Cancel (the default) keeps the game.
"${watcher_py[@]}" click 1 || true
for _ in $(seq 50); do [ -n "$(xdotool search --onlyvisible --name '^E2ETray$' 2>/dev/null)" ] && break; sleep 0.1; done
sleep 0.5
shot 04-menu-close-question.png
check "the menu's close item asks first" test -n "$(xdotool search --onlyvisible --name '^E2ETray$' 2>/dev/null)"
question="$(xdotool search --onlyvisible --name '^E2ETray$' 2>/dev/null | head -1)"
[ -n "$question" ] && xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Return
for _ in $(seq 30); do [ -z "$(xdotool search --onlyvisible --name '^E2ETray$' 2>/dev/null)" ] && break; sleep 0.1; done
sleep 0.5
check "Cancel keeps the game" test -n "$(game_window)"
# The tray host goes away while the game hides in it: the game comes back minimised.
boss_key
check "hidden again" wait_hidden
stop_watcher
check "the watcher gone: the window comes back minimised" wait_log "the tray no longer shows the icon; minimised instead" 10
check "the watcher gone: minimised, not hidden" minimised
check "no toolkit complaint on stderr (status notifier)" quiet_stderr
stop_client

# --- 2. a watcher without a host: nothing shows items, the boss key minimises ----------------------------
start_watcher --no-host
start_client game "$work/no-host.log"
check "game window shown (watcher without host)" wait_shown 300
game_ready
boss_key
# (Where the host's answer comes after the key, the window hides first and comes back minimised.)
check "no host: the boss key minimises" \
    wait_log "no tray shows the icon; minimising instead of hiding\|the tray no longer shows the icon; minimised" 10
check "no host: the window is minimised" minimised
xdotool windowactivate "$(any_game_window)" 2>/dev/null || true
check "no host: the window comes back" wait_shown
stop_client
stop_watcher

# --- 3. a tray host that never answers the item: the boss key hides, then minimises once the host's time is over
start_watcher --never-answer
start_client game "$work/hung.log"
check "game window shown (hung host)" wait_shown 300
game_ready
boss_key
check "hung host: the boss key hides at first" wait_hidden
check "hung host: then the window comes back minimised" \
    wait_log "the tray did not show the icon; minimised instead of hidden" 10
check "hung host: minimised" minimised
stop_client
stop_watcher

# --- 4. no watcher and no X11 tray ---------------------------------------------------------------------------
start_client game "$work/no-tray.log"
check "game window shown (no tray)" wait_shown 300
game_ready
boss_key
check "tray chosen: X11 (no watcher)" wait_log "tray: X11 tray icon (no status notifier watcher)" 5
check "no tray: the boss key minimises" wait_log "no tray shows the icon; minimising instead of hiding" 10
check "no tray: the window is minimised, not hidden" minimised
sleep 0.5
shot 05-minimised.png
xdotool key Home
check "no tray: Home brings it back" wait_shown
check "no tray: back maximised, as it went" maximised
boss_key
check "no tray: the boss key hides the window again" wait_hidden
check "no tray: minimised again" minimised
xdotool windowactivate "$(any_game_window)" 2>/dev/null || true
check "no tray: the window list brings it back" wait_shown
# The game (its dark stage) is drawn again, not an empty window.
movie_drawn() {
    for _ in $(seq 20); do
        shot 06-back-from-minimised.png
        [ "$(pixel "$shots/06-back-from-minimised.png" 640 800)" = "1D2A44" ] && return 0
        sleep 0.5
    done
    return 1
}
check "no tray: the game is drawn again" movie_drawn
check "no toolkit complaint on stderr (no tray)" quiet_stderr
stop_client

# --- 5. the launcher's hidden start in the item -------------------------------------------------------------
start_watcher
launcher_windows() { xdotool search --onlyvisible --name '^E2E Tray$' 2>/dev/null | wc -l; }
start_client launcher "$work/autorun.log" /autorun
check "hidden start: the item registered" wait_log "item registered with the status notifier watcher" 15
item="$(item_name)"
check "hidden start: the item is on the bus" on_bus "$item"
sleep 4
check "hidden start: the launcher stays in the tray" test "$(launcher_windows)" = 0
check "hidden start: no fallback" test "$(grep -c "no tray shows the icon" "$log")" = 0
"${watcher_py[@]}" activate || true
for _ in $(seq 50); do [ "$(launcher_windows)" -ge 1 ] && break; sleep 0.1; done
check "hidden start: Activate shows the launcher" test "$(launcher_windows)" -ge 1
check "hidden start: the icon goes (its name leaves the bus)" gone_from_bus "$item"
check "hidden start: the client still runs" kill -0 "$client_pid"
sleep 0.7
shot 07-launcher-from-tray.png
check "no toolkit complaint on stderr (launcher)" quiet_stderr
stop_client

say "screenshots in $shots"
finish
