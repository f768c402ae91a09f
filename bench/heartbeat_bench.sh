#!/usr/bin/env bash
# What an online game costs and how fast it answers while nobody sees it: the heartbeat movie
# (tests/e2e/movies/HeartbeatProbe.hx, a still stage at 30 frames a second) played through the whole flow
# with a game server of the bench's own that pings it once a second (tests/e2e/heartbeat_server.py). In
# each round the game window is shown, minimised and hidden by the boss key (a status notifier watcher of
# the bench's own is the tray); for each state the CPU of all the client's processes over a few seconds
# and the latency of the movie's answers as the server measured them. Goals, on the median over rounds:
# minimised or hidden, at most 3 % of one core, and every answer within the movie's frame interval plus
# 50 ms (the shown window's figures are the peer measured in the same run). Exits non-zero when a goal is
# missed.
# Usage: heartbeat_bench.sh BUILD_DIR [--help]
#   HEARTBEAT_ROUNDS=N     rounds in one client run (default 3)
#   HEARTBEAT_SECONDS=S    the length of one sample (default 6)
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
fi
export NO_AT_BRIDGE=1 GTK_A11Y=none
if [ -z "${HEARTBEAT_PRIVATE_BUS:-}" ]; then
    exec dbus-run-session -- env HEARTBEAT_PRIVATE_BUS=1 bash "$0" "$@"
fi

build="$(cd "${1:-build}" && pwd)"
movie="$build/tests/e2e/movies/heartbeat_probe.swf"
demo="$(cd "$(dirname "$0")/../demo" && pwd)"
e2e="$(cd "$(dirname "$0")/../tests/e2e" && pwd)"
shots="$build/bench-heartbeat"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$e2e/e2e_lib.sh"
source "$(dirname "$0")/client_memory.sh"
watcher_py=(/usr/bin/python3 "$e2e/sni_watcher.py")
seconds="${HEARTBEAT_SECONDS:-6}"
rounds="${HEARTBEAT_ROUNDS:-3}"
frame_ms=$((1000 / 30))
cpu_goal=3
latency_goal=$((frame_ms + 50))
hz="$(getconf CLK_TCK)"

start_desktop
deploy_demo "$build/src/Launcher" "$build/tools/launcher-tool" "$movie" "$demo/game/resources"
"${watcher_py[@]}" serve "$work/watcher.log" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$work/watcher.log" 2>/dev/null && break; sleep 0.1; done
# The game server, on another loopback address, granting the game its port by a socket policy served on
# the game port itself.
beat_port=$((file_port + 7))
beats="$work/heartbeat.log"
policy='<cross-domain-policy><allow-access-from domain="*" to-ports="*"/></cross-domain-policy>'
/usr/bin/python3 "$e2e/heartbeat_server.py" 127.0.0.3 "$beat_port" "$beats" "$policy" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$beats" 2>/dev/null && break; sleep 0.1; done
sed -i "s|</flashVars>|\&amp;hbhost=127.0.0.3\&amp;hbport=$beat_port</flashVars>|" "$site/gameheader"

game_window() { xdotool search --onlyvisible --name '^Demo Game$' 2>/dev/null | head -1; }
any_game_window() { xdotool search --name '^Demo Game$' 2>/dev/null | tail -1; }
wait_for() {  # wait_for SECONDS COMMAND...
    local limit="$1" i
    shift
    for ((i = 0; i < limit * 10; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}
shown() { [ -n "$(game_window)" ]; }
hidden() { [ -z "$(game_window)" ]; }
iconic() { xprop -id "$(any_game_window)" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
boss_key() { xdotool mousemove 1185 15 sleep 0.2 click 1 mousemove 640 1020; }
bring_back() { xdotool windowactivate "$(any_game_window)" 2>/dev/null || xdotool windowmap "$(any_game_window)"; }

# Samples the client for $seconds: "CPU WORST-LATENCY-MS ANSWERS", CPU in per cent of one core.
sample() {
    local processes before after start end
    processes=($(client_processes "$client_pid"))
    before="$(for p in "${processes[@]}"; do sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0; done)"
    start=$(date +%s.%N)
    sleep "$seconds"
    after="$(for p in "${processes[@]}"; do sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0; done)"
    end=$(date +%s.%N)
    cpu="$(paste <(echo "$before") <(echo "$after") | awk -v hz="$hz" -v t="$(echo "$end - $start" | bc)" \
        '{ d += $2 - $1 } END { printf "%.1f", d / hz / t * 100 }')"
    awk -v from="$start" -v to="$end" -v cpu="$cpu" '
        $1 == "ping" && $4 >= from && $4 < to { n++; l = ($4 - $3) * 1000; if (l > worst) worst = l }
        END { printf "%s %.1f %d\n", cpu, worst, n }' "$beats"
}

results="$work/results.txt"
: >"$results"
log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
wait_log "first page complete" 60 || { say "the launcher page never completed"; exit 1; }
play_now
wait_log "movie command 5 | heartbeat connected" 120 || { say "the movie never reached its server"; exit 1; }
sleep 3
shot shown.png
for ((round = 1; round <= rounds; round++)); do
    echo "shown $(sample)" >>"$results"
    xdotool windowminimize "$(game_window)"
    wait_for 10 iconic || say "the game window did not minimise"
    sleep 0.5
    echo "minimised $(sample)" >>"$results"
    bring_back
    wait_for 10 shown || { say "the game window did not come back"; exit 1; }
    sleep 1
    boss_key
    wait_for 10 hidden || { say "the boss key did not hide the game window"; exit 1; }
    sleep 0.5
    echo "hidden $(sample)" >>"$results"
    "${watcher_py[@]}" activate >/dev/null 2>&1 || true
    wait_for 10 shown || { say "the tray did not bring the game window back"; exit 1; }
    sleep 1.5
done
shot restored.png
kill "$client_pid" 2>/dev/null || true
wait_gone "$client_pid" 10 || kill -9 "$client_pid" 2>/dev/null || true

echo "heartbeat: all the client's processes, $rounds round(s) of $seconds s, a still game at 30 frames a second pinged once a second ($(nproc) cores)"
sort -k1,1 -s "$results" | awk -v cpu_goal="$cpu_goal" -v latency_goal="$latency_goal" -v seconds="$seconds" '
    function median(a, n,   i, j, v) {
        for (i = 2; i <= n; i++) { v = a[i]; j = i - 1; while (j > 0 && a[j] > v) { a[j + 1] = a[j]; j-- } a[j + 1] = v }
        return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function flush(   c, l) {
        if (n == 0) return
        c = median(cpu, n); l = median(lat, n)
        cpus[state] = c; lats[state] = l
        printf "heartbeat: %-9s CPU median %5.1f %% of one core   answer latency median of the worst %6.1f ms   answers %d (at least %d due)\n",
            state, c, l, answers, n * (seconds - 1)
        if (state != "shown") {
            printf "heartbeat: %-9s ratio to the CPU goal (%g %%) %.2f   ratio to the latency goal (%d ms) %.2f\n",
                state, cpu_goal, c / cpu_goal, latency_goal, l / latency_goal
            if (c > cpu_goal || l > latency_goal || answers < n * (seconds - 1)) missed = 1
        }
        n = 0; answers = 0
    }
    { if ($1 != state) { flush(); state = $1 } n++; cpu[n] = $2; lat[n] = $3; answers += $4 }
    END {
        flush()
        if ("shown" in cpus && cpus["shown"] > 0)
            printf "heartbeat: minimised/shown CPU %.2f, hidden/shown CPU %.2f; latency minimised/shown %.2f, hidden/shown %.2f\n",
                cpus["minimised"] / cpus["shown"], cpus["hidden"] / cpus["shown"],
                lats["minimised"] / (lats["shown"] > 0 ? lats["shown"] : 1), lats["hidden"] / (lats["shown"] > 0 ? lats["shown"] : 1)
        if (missed) { print "heartbeat: a goal was missed"; exit 1 }
    }'
