#!/usr/bin/env bash
# The client on a real desktop compositor, as players have it today, started headless by the test in a
# Wayland session of its own (a private session bus, Xwayland, two virtual monitors with the primary one
# right of the other and 100 pixels lower): GNOME's mutter (primary 1280x1024, the other 1024x768) or KDE's
# kwin (both 1280x1024). The real Launcher on its default backend choice with WAYLAND_DISPLAY set, the demo
# operator's package, site and game, and the compositor's own pointer driven through its own API.
# Usage: compositor_e2e.sh LAUNCHER LAUNCHER_TOOL DEMO_MOVIE LAUNCHER_MOVIE OUTPUT_DIR [mutter|kwin]
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    launcher_bin="$1"
    tool_bin="$2"
    movie="$3"
    launcher_movie="$4"
    shots="$5"
    compositor="${6:-mutter}"
    demo="$(cd "$(dirname "$0")/../../demo" && pwd)"
    mkdir -p "$shots"
    rm -f "$shots"/*.png
    source "$(dirname "$0")/e2e_lib.sh"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY GDK_BACKEND

    deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"
    # The launcher picture's colour below the page, for the inside part to find on the screen.
    convert "$demo/config/config/main1.png" -format "%[hex:u.p{300,420}]" info: | cut -c1-6 >"$work/picture-300-420"
    # A second operator whose front end is the Flash launcher.
    flash_pkg="$work/flash-package"
    mkdir -p "$flash_pkg/config" "$work/flash-bin"
    cp "$launcher_movie" "$flash_pkg/config/launcher.swf"
    convert -size 400x300 xc:'#c0a020' "$flash_pkg/config/main1.png"
    printf "[global]\ntitle=E2E Flash\nBoPlaySwf=1\nspid=e2e_flash\nlinkCount=1\n[link1]\nurl=http://127.0.0.1:9/\n" >"$flash_pkg/config/cg.txt"
    "$tool_bin" pack --exe "$launcher_bin" --config "$flash_pkg" --out "$work/flash-bin/Launcher" >/dev/null

    # The compositor runs the rest of this script as its child, which is how it hands over its displays.
    inside=(bash "$0" --inside "$compositor" "$work" "$shots" "$(dirname "$0")")
    out="$work/$compositor.out"
    set +e
    case "$compositor" in
        mutter)
            say "mutter, headless, Wayland with Xwayland"
            LIBGL_ALWAYS_SOFTWARE=1 dbus-run-session -- mutter --headless --wayland --wayland-display="wl-e2e-$$" \
                --virtual-monitor 1280x1024 --virtual-monitor 1024x768 -- "${inside[@]}" >"$out" 2>&1
            ;;
        kwin)
            say "kwin, headless, Wayland with Xwayland"
            # The installed binary carries file capabilities that a container's root may not take up.
            cp /usr/bin/kwin_wayland "$work/kwin_wayland"
            # kwin offers its fake-input protocol (the test's pointer) and screenshots over D-Bus only to
            # programs a desktop entry vouches for, found by their executable; the test's tools run on the
            # system's Python, which has a desktop entry of its own that kwin may find first.
            KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
            KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 LIBGL_ALWAYS_SOFTWARE=1 dbus-run-session -- \
                "$work/kwin_wayland" --virtual --xwayland --width 1280 --height 1024 --output-count 2 \
                --socket "wl-e2e-$$" --no-lockscreen --no-global-shortcuts \
                --exit-with-session "$(printf '%q ' "${inside[@]}")" >"$out" 2>&1
            ;;
        *)
            echo "unknown compositor $compositor (mutter or kwin)" >&2
            exit 2
            ;;
    esac
    result=$?
    set -e
    grep '^e2e:' "$out" || true
    if [ "$result" != 0 ] && ! grep -q '^e2e: .* passed, 0 failed' "$out"; then
        say "compositor output:"
        grep -v '^e2e:' "$out" | tail -30
        exit 1
    fi
    grep -q '^e2e: .* passed, 0 failed' "$out"
    exit
fi

# --- inside the compositor's session ------------------------------------------------------------------------
compositor="$2"
work="$3"
shots="$4"
here="$5"
client="$work/bin/Launcher"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
source "$here/e2e_checks.sh"
# Windows by title, as the X server sees them (the client runs on Xwayland, its X11 backend).
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
geometry() {  # geometry ID: "X Y W H" on the screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
wait_window() {  # wait_window TITLE SECONDS: the one visible window of that title, in $win
    local i
    for ((i = 0; i < ${2:-20} * 10; i++)); do
        win="$(windows_named "$1" | head -1)"
        [ -n "$win" ] && return 0
        sleep 0.1
    done
    return 1
}
# What differs between the compositors: the pointer (pointer ACTION...: see mutter_input.py), a screenshot
# of a window (shot ID FILE) and the monitor layout (monitors: the primary monitor as "X Y W H").
case "$compositor" in
    mutter)
        pointer() { /usr/bin/python3 "$here/mutter_input.py" "$@"; }
        shot() { import -display "$DISPLAY" -window "$1" "$shots/$2" 2>/dev/null || true; }
        monitors() { /usr/bin/python3 "$here/mutter_monitors.py" 1024 100; }
        ;;
    kwin)
        exec 1>&2  # kwin keeps its session program's output but passes its errors on
        pointer() { /usr/bin/python3 "$here/kwin_input.py" "$@"; }
        # What the compositor shows where the window is: covered or missing pixels show as they are.
        shot() { /usr/bin/python3 "$here/kwin_screenshot.py" $(geometry "$1") "$shots/$2" || true; }
        monitors() {
            /usr/bin/python3 "$here/kwin_outputs.py" 1280 100 >/dev/null || return 1
            for _ in $(seq 50); do xrandr --listmonitors | grep -q '\*.*+1280+100 ' && break; sleep 0.1; done
            xrandr --listmonitors | sed -n 's|.*\*[^ ]* \([0-9]*\)/[-0-9]*x\([0-9]*\)/[-0-9]*+\([0-9]*\)+\([0-9]*\) .*|\3 \4 \1 \2|p'
        }
        ;;
esac
say "$compositor: Wayland display $WAYLAND_DISPLAY, Xwayland $DISPLAY"

read -r px py pw ph <<<"$(monitors)"
for _ in $(seq 50); do xrandr --listmonitors | grep -q "+$px+$py" && break; sleep 0.1; done
say "primary monitor ${pw}x$ph at $px,$py: $(xrandr --listmonitors | tr '\n' ' ')"

log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")

# --- the launcher: one window, centred, moved by a drag --------------------------------------------------
check "the launcher page completes" wait_log "launcher: first page complete" 60
check "the client chose the X11 backend" grep -q "toolkit: GdkX11Display (Xwayland in a Wayland session)" "$log"
wait_window "Demo Game" 10 || true
check "the launcher is one window" test "$(windows_named "Demo Game" | wc -l)" = 1
read -r lx ly lw lh <<<"$(geometry "$win")"
say "launcher at $lx,$ly size ${lw}x$lh"
check "the launcher is centred on the primary monitor" \
    test "$lx,$ly,$lw,$lh" = "$((px + (pw - 640) / 2)),$((py + (ph - 440) / 2)),640,440"
# The web engine paints the page a moment after it completed.
for _ in $(seq 40); do
    shot "$win" 01-launcher.png
    [ "$(pixel "$shots/01-launcher.png" 300 300)" = "F4EFE2" ] && break
    sleep 0.5
done
check "the page shows inside the launcher" test "$(pixel "$shots/01-launcher.png" 300 300)" = "F4EFE2"
# Below the page: the launcher picture itself (the compositor may round a channel by a step or two).
near() {  # near RRGGBB RRGGBB: each channel within 6
    local i d
    for i in 0 2 4; do
        d=$((16#${1:i:2} - 16#${2:i:2}))
        [ "${d#-}" -le 6 ] || return 1
    done
}
picture="$(cat "$work/picture-300-420")"
check "the picture shows around it (#$picture)" near "$(pixel "$shots/01-launcher.png" 300 420)" "$picture"
# Drag by the picture's top strip (no control there): the compositor moves the window.
pointer move $((lx + 300)) $((ly + 20)) down sleep 0.2 by 20 10 sleep 0.1 by 60 40 sleep 0.1 by 20 10 sleep 0.3 up
sleep 0.5
read -r dx dy _ _ <<<"$(geometry "$win")"
say "after the drag: $dx,$dy"
check "a drag moves the launcher with the pointer" test "$dx,$dy" = "$((lx + 100)),$((ly + 60))"

# --- Play: the loading window, then the game window ----------------------------------------------------
pointer move $((dx + 20 + 70)) $((dy + 56 + 78)) sleep 0.2 down up
check "the game link starts the loading window" wait_log "game flow: loading window" 15
if wait_window "Demo Game" 10; then
    read -r ux uy uw uh <<<"$(geometry "$win")"
    say "loading window at $ux,$uy size ${uw}x$uh"
    check "the loading window is centred on the primary monitor" \
        test "$ux,$uy" = "$((px + (pw - uw) / 2)),$((py + (ph - uh) / 2))"
    shot "$win" 02-loading.png
fi
check "the game window opens on the game frame" wait_log "flash control 170: movie 1 started" 120
sleep 2
win="$(windows_named "Demo Game" | head -1)"
read -r gx gy gw gh <<<"$(geometry "$win")"
say "game window at $gx,$gy size ${gw}x$gh"
check "the game window is maximised over the primary monitor" test "$gx,$gy,$gw,$gh" = "$px,$py,$pw,$ph"
# The demo game drawn with the drawing chosen for this machine: its header, a button, its background (the
# stage scaled by 1.6 from the movie area's top, 30 pixels below the window's).
game_drawn() {
    for _ in $(seq 40); do
        shot "$win" "$1"
        [ "$(pixel "$shots/$1" 400 62)" = 2F4F7F ] && [ "$(pixel "$shots/$1" 40 358)" = 4A78C2 ] &&
            [ "$(pixel "$shots/$1" 1000 150)" = 1D2A44 ] && return 0
        sleep 0.25
    done
    return 1
}
check "the game is drawn in its window" game_drawn 03-game.png
# The movie hears of right clicks in screen coordinates from the primary monitor's top-left corner.
pointer move $((px + 700)) $((py + 600)) sleep 0.2 right
check "a right click is reported from the primary monitor's corner" \
    wait_log "movie command 5 | right button down at 700,600" 10

# Only a running movie answers the pointer (a report such as a right click reaches even a paused one, and
# mutter's picture of a window that was minimised may be its old one): the demo's "Title" button (stage
# 16,200, 176x34) asks the client for a new title from the movie's click handler.
# The click goes in through the X server: kwin's own pointer does not reach a window it has just brought
# back from the minimised state until the X pointer moves.
retitled() {
    local before
    before="$(grep -c "movie command 6" "$log" || true)"
    xdotool mousemove $((px + 166)) $((py + 377)) sleep 0.3 click 1
    wait_log_count "movie command 6" $((before + 1)) 10 && return 0
    say "no title asked for; the movie's last calls: $(grep "movie command" "$log" | tail -3 | tr '\n' ' ')"
    return 1
}
check "the movie answers its Title button" retitled

# --- the boss key with no tray: the window is minimised, and comes back ------------------------------------
pointer move $((px + pw - 106 + 10)) $((py + 4 + 10)) sleep 0.2 down up
check "the boss key minimises when no tray shows an icon" wait_log "no tray shows the icon; minimising" 10
# mutter keeps a minimised X window mapped: its state says where it is.
iconic() { xprop -id "$win" WM_STATE _NET_WM_STATE 2>/dev/null | grep -q "Iconic\|_NET_WM_STATE_HIDDEN"; }
for _ in $(seq 30); do iconic && break; sleep 0.1; done
check "the game window left the screen" iconic
xdotool windowactivate "$win" 2>/dev/null || true
for _ in $(seq 50); do iconic || break; sleep 0.1; done
check "the game window comes back" bash -c "! xprop -id $win WM_STATE _NET_WM_STATE | grep -q 'Iconic\|_NET_WM_STATE_HIDDEN'"
check "the minimised game's page was hidden: the movie ran undrawn" wait_log "page hidden: the movie runs undrawn" 10
check "and shown again when the window came back" wait_log "page shown again" 10
check "the game is drawn again" game_drawn 04-back.png
check "the movie runs again: its Title button answers a click" retitled
check "no toolkit criticals or warnings" bash -c "! grep -E 'Gtk-CRITICAL|Gtk-WARNING|Gdk-CRITICAL' '$log.out'"

kill "$client_pid" 2>/dev/null || true
sleep 0.5

# --- the Flash launcher covers the primary monitor ------------------------------------------------------------
log="$work/flash.log"
LAUNCHER_LOG="$log" "$work/flash-bin/Launcher" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
if wait_window "E2E Flash" 60; then
    check "the Flash launcher covers the primary monitor" test "$(geometry "$win")" = "$px $py $pw $ph"
else
    check "the Flash launcher shows" false
fi
kill "$client_pid" 2>/dev/null || true
sleep 0.5

# --- native Wayland, as in a session without X: the launcher still shows, and says what it cannot do ----------
log="$work/wayland.log"
GDK_BACKEND=wayland LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
check "native Wayland: the launcher page completes" wait_log "launcher: first page complete" 60
check "native Wayland: what it cannot do is logged" grep -q "toolkit: native Wayland" "$log"
check "native Wayland: no window of the client on X" test -z "$(windows_named "Demo Game")"
sleep 1
check "native Wayland: no toolkit criticals or warnings" \
    bash -c "! grep -E 'Gtk-CRITICAL|Gtk-WARNING|Gdk-CRITICAL' '$log.out'"
kill "$client_pid" 2>/dev/null || true
say "screenshots in $shots"
finish
