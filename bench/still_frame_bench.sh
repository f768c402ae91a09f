#!/usr/bin/env bash
# What a still game frame costs: the demo game played through the whole flow (launcher page, loading
# window, maximised game window) until its frame stops changing, then the CPU time of all the client's
# processes (the program, the web engine's page and network processes) over a few seconds while the game
# window is shown, minimised and hidden to the tray, printed as a share of one core against the goal
# (15 % of one core shown, 3 % minimised or hidden, where the movie runs on undrawn) and per process kind.
# Usage: still_frame_bench.sh BUILD_DIR [--help]
#   STILL_FRAME_CONFIGS="auto canvas/high ..."  the renderings to measure: "auto" is the client's own
#       choice, RENDERER/QUALITY (RENDERER: webgl, wgpu-webgl, canvas; QUALITY: low, medium, high, best)
#       forces one; a third part /on or /off forces the web engine's GL compositing on or off.
#       Default "auto"; STILL_FRAME_SWEEP=1 measures every renderer with high and low quality, and the
#       drawing as it was before the choice (webgl/high/on).
#   STILL_FRAME_ROUNDS=N    each state is measured N times in one client run (default 3): the median and
#       the worst are printed.
#   STILL_FRAME_SECONDS=S   the length of one sample (default 5).
# Exits non-zero when a configuration cannot be measured (the flow or a state change fails) or the median
# of a state misses its goal.
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
fi
export NO_AT_BRIDGE=1 GTK_A11Y=none
# The tray: a status notifier watcher on a session bus of the bench's own stands in for the desktop's.
if [ -z "${STILL_FRAME_PRIVATE_BUS:-}" ]; then
    exec dbus-run-session -- env STILL_FRAME_PRIVATE_BUS=1 bash "$0" "$@"
fi

build="$(cd "${1:-build}" && pwd)"
launcher_bin="$build/src/Launcher"
tool_bin="$build/tools/launcher-tool"
movie="$build/demo/DemoGame.swf"
demo="$(cd "$(dirname "$0")/../demo" && pwd)"
e2e="$(cd "$(dirname "$0")/../tests/e2e" && pwd)"
shots="$build/bench-still-frame"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$e2e/e2e_lib.sh"
source "$(dirname "$0")/client_memory.sh"
watcher_py=(/usr/bin/python3 "$e2e/sni_watcher.py")
seconds="${STILL_FRAME_SECONDS:-5}"
rounds="${STILL_FRAME_ROUNDS:-3}"
goal=15
if [ -n "${STILL_FRAME_SWEEP:-}" ]; then
    configs="auto webgl/high/on webgl/high/off webgl/low/off wgpu-webgl/high/off wgpu-webgl/low/off"
    configs+=" canvas/high/on canvas/high/off canvas/low/off"
else
    configs="${STILL_FRAME_CONFIGS:-auto}"
fi
hz="$(getconf CLK_TCK)"

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"
watcher_log="$work/watcher.log"
"${watcher_py[@]}" serve "$watcher_log" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$watcher_log" 2>/dev/null && break; sleep 0.1; done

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
# The boss key sits 106 pixels left of the maximised game window's right edge, 4 below its top.
boss_key() { xdotool mousemove $((1280 - 106 + 11)) $((4 + 11)) sleep 0.2 click 1 mousemove 640 1020; }

# "KIND TICKS" for each process: user and system time, in clock ticks.
cpu_ticks() {
    local pid kind
    for pid in "$@"; do
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
            WebKitWebProces*) kind=web ;;
            WebKitNetworkPr*) kind=net ;;
            *) kind=ui ;;
        esac
        # The fields after the command name, which may hold spaces: utime and stime are the 12th and 13th.
        sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk -v k="$kind" -v p="$pid" '{print k, $12 + $13, p}' || true
    done
}
# Samples the client for $seconds; prints "TOTAL UI WEB NET" in per cent of one core.
sample_cpu() {
    local processes before after start end
    processes=($(client_processes "$client_pid"))
    before="$(cpu_ticks "${processes[@]}")"
    start=$(date +%s.%N)
    sleep "$seconds"
    after="$(cpu_ticks "${processes[@]}")"
    end=$(date +%s.%N)
    paste <(echo "$before") <(echo "$after") | awk '{print $3, $1, $5 - $2}' >>"$work/detail.txt"
    echo "--" >>"$work/detail.txt"
    awk -v hz="$hz" -v t="$(echo "$end - $start" | bc)" '
        NR == FNR { b[FNR] = $2; next }
        { d = $2 - b[FNR]; sum[$1] += d; all += d }
        END { printf "%.1f %.1f %.1f %.1f\n", all / hz / t * 100, sum["ui"] / hz / t * 100,
              sum["web"] / hz / t * 100, sum["net"] / hz / t * 100 }' \
        <(echo "$before") <(echo "$after")
}

results="$work/results.txt"
: >"$results"
measure() {  # measure CONFIG
    local config="$1" renderer quality compositing tag round
    IFS=/ read -r renderer quality compositing <<<"$config"
    tag="${config//\//-}"
    log="$work/client-$tag.log"
    (
        if [ "$config" != auto ]; then
            export LAUNCHER_FLASH_RENDERER="$renderer" LAUNCHER_FLASH_QUALITY="${quality:-high}"
            [ -n "$compositing" ] && export LAUNCHER_FLASH_COMPOSITING="$compositing"
        fi
        exec env LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1
    ) &
    client_pid=$!
    pids+=("$client_pid")
    wait_log "first page complete" 60 || { say "$config: the launcher page never completed"; return 1; }
    play_now
    # The game has shown both its pictures: from now on its frame stays as it is.
    wait_log_count "movie command 5 | file pics/" 2 90 || { say "$config: the game never started"; return 1; }
    wait_for 10 shown || { say "$config: no game window"; return 1; }
    sleep 2
    shot "$tag-shown.png"
    grep -o "flash: [a-z]* GL: .*" "$log" | head -1 | sed "s|^|still frame: $config: |"
    for ((round = 1; round <= rounds; round++)); do
        echo "$config shown $(sample_cpu)" >>"$results"
        xdotool windowminimize "$(game_window)"
        wait_for 10 iconic || { say "$config: the game window did not minimise"; return 1; }
        sleep 0.5
        echo "$config minimised $(sample_cpu)" >>"$results"
        xdotool windowactivate "$(any_game_window)" 2>/dev/null || xdotool windowmap "$(any_game_window)"
        wait_for 10 shown || { say "$config: the game window did not come back"; return 1; }
        sleep 1
        boss_key
        wait_for 10 hidden || { say "$config: the boss key did not hide the game window"; return 1; }
        sleep 0.5
        echo "$config hidden $(sample_cpu)" >>"$results"
        "${watcher_py[@]}" activate >/dev/null 2>&1 || true
        wait_for 10 shown || { say "$config: the tray did not bring the game window back"; return 1; }
        sleep 1.5
    done
    shot "$tag-restored.png"
    grep -q "file service closed\|file service error" "$log" && say "$config: the game lost its connection"
    kill "$client_pid" 2>/dev/null || true
    wait_gone "$client_pid" 10 || kill -9 "$client_pid" 2>/dev/null || true
    pkill -P "$client_pid" 2>/dev/null || true
}

verdict=0
for config in $configs; do
    if ! measure "$config"; then
        say "$config: not measured"
        verdict=1
        kill "$client_pid" 2>/dev/null || true
        wait_gone "$client_pid" 10 || kill -9 "$client_pid" 2>/dev/null || true
    fi
done

# Median and worst of each configuration and state; the goal: 15 % of one core shown, 3 % otherwise.
echo "still frame: CPU of all the client's processes, % of one core, $rounds round(s) of ${seconds} s, maximised demo game ($(nproc) cores)"
sort -k1,1 -k2,2 -s "$results" | awk -v goal="$goal" '
    function flush() {
        if (n == 0) return
        # insertion sort of the totals (few rounds)
        for (i = 2; i <= n; i++) { v = t[i]; j = i - 1; while (j > 0 && t[j] > v) { t[j + 1] = t[j]; j-- } t[j + 1] = v }
        med = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
        limit = state == "shown" ? goal : 3
        printf "still frame: %-20s %-9s median %6.1f %%  worst %6.1f %%  (ui %.1f, web %.1f, net %.1f)  ratio to goal (%g %%) %.2f%s\n",
            config, state, med, t[n], u / n, w / n, k / n, limit, med / limit, med <= limit ? "" : "  MISSED"
        if (med > limit) missed = 1
        n = 0; u = w = k = 0
    }
    { if ($1 != config || $2 != state) { flush(); config = $1; state = $2 }
      t[++n] = $3; u += $4; w += $5; k += $6 }
    END { flush(); if (NR == 0) print "still frame: nothing was measured"; exit (missed || NR == 0) ? 1 : 0 }' || verdict=1
say "screenshots in $shots"
exit "$verdict"
