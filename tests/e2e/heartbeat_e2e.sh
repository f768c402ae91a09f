#!/usr/bin/env bash
# An online game keeps its heartbeat wherever its window is: a game server of the test's own pings the
# heartbeat movie (tests/e2e/movies/HeartbeatProbe.hx) once a second and records its answers, while the
# game window is shown, minimised, hidden by the boss key with a tray host (a status notifier watcher of
# the test's own) and put away by the boss key without one (minimised). The boss key mutes the game, a
# minimise does not. A launcher page whose web process is killed is loaded again. Then the player's web
# process is killed (kill -9, as the out-of-memory killer would):
# the window explains it in its own words and starts the game again, which answers the server again; a
# second kill within the minute asks instead of starting again.
# Usage: heartbeat_e2e.sh LAUNCHER LAUNCHER_TOOL HEARTBEAT_MOVIE OUTPUT_DIR
set -euo pipefail
export NO_AT_BRIDGE=1 GTK_A11Y=none
if [ -z "${HEARTBEAT_E2E_PRIVATE_BUS:-}" ]; then
    exec dbus-run-session -- env HEARTBEAT_E2E_PRIVATE_BUS=1 bash "$0" "$@"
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
seconds="${HEARTBEAT_E2E_SECONDS:-8}"

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"
watcher_log="$work/watcher.log"
"${watcher_py[@]}" serve "$watcher_log" &
watcher_pid=$!
pids+=("$watcher_pid")
for _ in $(seq 50); do grep -q ready "$watcher_log" 2>/dev/null && break; sleep 0.1; done

# The game server, on another loopback address (the operator's hosts are local, so the movie may reach
# local servers), granting the game its port by a socket policy served on the game port itself.
beat_host=127.0.0.3
beat_port=$((file_port + 7))
beats="$work/heartbeat.log"
policy='<cross-domain-policy><allow-access-from domain="*" to-ports="*"/></cross-domain-policy>'
/usr/bin/python3 "$(dirname "$0")/heartbeat_server.py" "$beat_host" "$beat_port" "$beats" "$policy" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$beats" 2>/dev/null && break; sleep 0.1; done
sed -i "s|</flashVars>|\&amp;hbhost=$beat_host\&amp;hbport=$beat_port</flashVars>|" "$site/gameheader"

game_window() { xdotool search --onlyvisible --name '^Demo Game$' 2>/dev/null | head -1; }
any_game_window() { xdotool search --name '^Demo Game$' 2>/dev/null | tail -1; }
shown() { [ -n "$(game_window)" ]; }
wait_shown() { for _ in $(seq 100); do shown && return 0; sleep 0.1; done; return 1; }
wait_hidden() { for _ in $(seq 100); do shown || return 0; sleep 0.1; done; return 1; }
iconic() { xprop -id "$(any_game_window)" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
wait_iconic() { for _ in $(seq 100); do iconic && return 0; sleep 0.1; done; return 1; }
boss_key() { xdotool mousemove 1185 15 sleep 0.2 click 1 mousemove 640 1000; }
bring_back() { xdotool windowactivate "$(any_game_window)" 2>/dev/null || xdotool windowmap "$(any_game_window)"; }
now() { date +%s.%N; }
# The answers the server recorded between two times: "COUNT WORST-LATENCY-MS WORST-GAP-S", the gap being
# the longest time without an answer (from the start, between answers, to the end).
answers_between() {
    awk -v from="$1" -v to="$2" '
        $1 == "ping" && $4 >= from && $4 < to {
            n++; l = ($4 - $3) * 1000; if (l > worst) worst = l
            g = $4 - last; if (n == 1) g = $4 - from; if (g > gap) gap = g; last = $4 }
        END { if (n == 0) { gap = to - from } else if (to - last > gap) { gap = to - last }
              printf "%d %.0f %.1f\n", n, worst, gap }' "$beats"
}
# measure NAME: the heartbeat over $seconds seconds in the window's present state.
measure() {
    local name="$1" from to result count worst gap
    from="$(now)"
    sleep "$seconds"
    to="$(now)"
    result="$(answers_between "$from" "$to")"
    read -r count worst gap <<<"$result"
    say "$name: $count answers in $seconds s, worst latency $worst ms, longest gap $gap s"
    check "$name: the server's pings are answered all along" test "$count" -ge $((seconds - 1))
    check "$name: no gap in the heartbeat ($gap s)" awk -v g="$gap" 'BEGIN { exit !(g < 2.5) }'
}
log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
check "launcher page shown" wait_log "first page complete" 60

# The launcher page's web process is killed: the page is loaded again. It is the smaller of the client's
# two page processes (the other one starts the game's player ahead, with Ruffle's memory).
sleep 4
page_process="$(for pid in $(web_processes "$client_pid"); do
    echo "$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0) $pid"; done | sort -n | head -1 | cut -d' ' -f2)"
say "killing the launcher page's web process $page_process"
kill -9 "$page_process"
check "the launcher page's end is logged" wait_log "web view 150: the web process of http.* died (crashed, or killed); loading the page again" 10
check "the launcher page is loaded again" wait_log_count "web view 150: page complete" 2 30
sleep 1
shot 00-launcher-again.png
play_now
check "the movie reaches its game server" wait_log "movie command 5 | heartbeat connected" 120
server_connections() { grep -c "^connected" "$beats" || true; }
wait_connections() { for _ in $(seq 100); do [ "$(server_connections)" -ge "$1" ] && return 0; sleep 0.1; done; return 1; }
check "the server sees its connection" wait_connections 1
sleep 1.5
shot 01-shown.png
measure "shown"

xdotool windowminimize "$(game_window)"
check "minimised: the window goes" wait_iconic
check "minimised: the page is hidden and the movie runs undrawn" wait_log "page hidden: the movie runs undrawn" 10
measure "minimised"
check "minimised: the sound stays on" bash -c "! grep -q 'sound muted' '$log'"
bring_back
check "minimised: the window is back" wait_shown

sleep 1
boss_key
check "boss key with a tray: the window is hidden" wait_hidden
check "boss key with a tray: hidden in the tray" grep -q "tray: status notifier item" "$log"
check "boss key with a tray: the game is muted" wait_log "flash control 170: sound muted" 5
measure "boss key with a tray"
"${watcher_py[@]}" activate >/dev/null || true
check "boss key with a tray: the window is back" wait_shown
check "boss key with a tray: the sound is back" wait_log "flash control 170: sound on again" 5

# No tray host any more: the boss key minimises the window instead.
kill "$watcher_pid" 2>/dev/null || true
sleep 1.5
muted_before="$(grep -c "sound muted" "$log" || true)"
boss_key
check "boss key without a tray: the window is minimised" wait_iconic
check "boss key without a tray: the game is muted" wait_log_count "flash control 170: sound muted" $((muted_before + 1)) 5
measure "boss key without a tray"
bring_back
check "boss key without a tray: the window is back" wait_shown
sleep 1
shot 02-shown-again.png
check "the game is drawn again" test "$(pixel "$shots/02-shown-again.png" 640 527)" = 40C0E0

# --- the player's web process is killed ---------------------------------------------------------------
# The page process that plays the movie: the largest of the client's page processes (Ruffle's memory).
player_process() {
    local pid best="" most=0 rss
    for pid in $(web_processes "$client_pid"); do
        rss="$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)"
        if [ "${rss:-0}" -gt "$most" ]; then most="$rss"; best="$pid"; fi
    done
    echo "$best"
}
connections_before="$(server_connections)"
victim="$(player_process)"
say "killing the player's web process $victim"
kill -9 "$victim" || true
check "the cause is logged" wait_log "flash control 170: the player stopped: its web process died" 10
check "the game window starts the game again" wait_log "game window: the game starts again" 10
shot 03-after-kill.png
check "a fresh player connects to the game server again" \
    wait_log_count "movie command 5 | heartbeat connected" 2 60
check "the server sees a new connection" wait_connections $((connections_before + 1))
sleep 1.5
measure "started again"
shot 04-playing-again.png
check "the game is drawn again after the restart" test "$(pixel "$shots/04-playing-again.png" 640 527)" = 40C0E0

# A second kill within the minute: the window asks instead of starting the game again.
victim="$(player_process)"
say "killing the player's web process $victim again"
kill -9 "$victim" || true
check "the second stop asks" wait_log "it stopped soon after the last start: asking" 10
sleep 1
shot 05-asked.png
check "a question is shown" bash -c "xdotool search --onlyvisible --name '^Demo' | wc -l | grep -qv '^1$'"
check "the game was not started again" test "$(grep -c "game window: the game starts again" "$log")" = 1
xdotool key Escape
sleep 1
shot 06-declined.png
check "declined: the window shows its notice where the movie was" \
    test "$(pixel "$shots/06-declined.png" 200 300)" = 202020
check "declined: the game is not started again" test "$(grep -c "game window: the game starts again" "$log")" = 1
check "declined: the client runs on" kill -0 "$client_pid"

kill "$client_pid" 2>/dev/null || true
wait_gone "$client_pid" 10 || true
finish
