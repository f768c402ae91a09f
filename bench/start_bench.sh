#!/usr/bin/env bash
# The game's start as the player feels it, and the memory of the whole client with the game running.
#
# The demo deployment on loopback nginx, played through the whole flow (launcher page, "Play now", loading
# window, game window) a few rounds. Each round has two starts:
#   first start   a client without any of the game's files: the loading window downloads them from the
#                 CDN; "Play now" is clicked as soon as the launcher page is complete;
#   cached start  the same client again with every file current, after some seconds on the launcher page.
# A start is the time from "Play now" (the launcher's game link) to the movie's first call into the client;
# beside it the loading window's own time (the game link to "prepared"), from the client's log.
# Goals: cached start <= 1.5 s; first start <= the loading window's time + 1 s.
#
# With the game running (cached starts) the proportional set size (PSS, /proc/PID/smaps_rollup) of every
# process of the client is summed by kind: the program (user interface), the web engine's page processes,
# its network processes. Goal: total <= 500 MiB.
# Exits non-zero when a start or the memory misses its goal, or a round cannot be measured.
#
# Usage: start_bench.sh BUILD_DIR [ROUNDS]   (default 3 rounds; START_BENCH_PAGE_SECONDS, default 6, is
# the time spent on the launcher page before a cached start)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
rounds="${2:-3}"
page_seconds="${START_BENCH_PAGE_SECONDS:-6}"
launcher_bin="$build/src/Launcher"
tool_bin="$build/tools/launcher-tool"
movie="$build/demo/DemoGame.swf"
for needed in "$launcher_bin" "$tool_bin" "$movie"; do
    [ -e "$needed" ] || { echo "start_bench: $needed is missing (build first)"; exit 1; }
done
shots="$build/bench-start"
mkdir -p "$shots"
demo="$(cd "$(dirname "$0")/../demo" && pwd)"
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
source "$(dirname "$0")/client_memory.sh"

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"

# The demo game's Quit button in the maximised game window.
quit_game() { xdotool mousemove $((674 * 16 / 10)) $((30 + 261 * 16 / 10)) sleep 0.1 click 1; }
# The time (seconds since the epoch, with milliseconds) of the first log line matching $1.
log_time() { grep -m1 -- "$1" "$log" | awk '{print $2}'; }
# Removes what the loading window downloaded, so the next start is a first one.
forget_game_files() { find "$work/bin" -mindepth 1 -maxdepth 1 ! -name Launcher -exec rm -rf {} +; }

# One start: NAME, seconds on the launcher page before "Play now". Appends "name start loading" to
# $results and, for a cached start, the memory by kind to $memory.
play_once() {
    local name="$1" wait_page="$2" click loading_start prepared first_call
    log="$work/$name.log"
    LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
    wait_log "first page complete" 60 || { say "$name: the launcher page never completed"; return 1; }
    sleep "$wait_page"
    # A click that came before the page could take it (a loaded machine draws late) is made again.
    for _ in 1 2 3; do
        play_now 0.1
        wait_log "launcher: game link" 5 && break
    done
    wait_log "game window: movie command" 60 || { say "$name: the movie never called"; tail -5 "$log"; return 1; }
    click="$(log_time "launcher: game link")"
    loading_start="$(log_time "game flow: loading window for")"
    prepared="$(log_time "loading window: prepared")"
    first_call="$(log_time "game window: movie command")"
    # Whether the player started on the launcher page was running when the game window took it.
    player="$(grep -m1 -o "handed to the game window ([a-z ]*)" "$log" | sed 's/.*(\(.*\))/\1/; s/ /-/g')"
    awk -v n="$name" -v c="$click" -v l="$loading_start" -v p="$prepared" -v f="$first_call" -v w="${player:-none}" \
        'BEGIN { printf "%s %.3f %.3f %s\n", n, f - c, p - c, w }' >>"$results"
    if [[ "$name" == cached* ]]; then
        # The game has its parameters and files; the memory is taken once the movie has settled.
        wait_log "movie command 5 | file data/level.txt" 30 || true
        sleep 1
        client_memory_kib "$client_pid" >>"$memory"
    fi
    quit_game
    wait_gone "$client_pid" 15 || { kill "$client_pid" 2>/dev/null; wait_gone "$client_pid" 5 || true; }
}

results="$work/results.txt"
memory="$work/memory.txt"
verdict=0
: >"$results"
: >"$memory"
for round in $(seq "$rounds"); do
    forget_game_files
    play_once "first$round" 0 || exit 1
    play_once "cached$round" "$page_seconds" || exit 1
done

awk -v page="$page_seconds" '
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    /^first/  { nf++; fs[nf] = $2; fl[nf] = $3; fo[nf] = $2 - $3; fw[nf] = $4 }
    /^cached/ { nc++; cs[nc] = $2; cl[nc] = $3; cw[nc] = $4 }
    END {
        for (i = 1; i <= nf; i++) printf "start: first start  %d: %.2f s   loading window %.2f s   (player %s at the hand-over)\n", i, fs[i], fl[i], fw[i]
        for (i = 1; i <= nc; i++) printf "start: cached start %d: %.2f s   loading window %.2f s   (player %s at the hand-over, %s s on the launcher page)\n", i, cs[i], cl[i], cw[i], page
        wf = 0; for (i = 1; i <= nf; i++) if (fo[i] > wf) wf = fo[i]
        wc = 0; for (i = 1; i <= nc; i++) if (cs[i] > wc) wc = cs[i]
        mf = median(fo, nf); mc = median(cs, nc); ml = median(fl, nf)
        printf "start: first start beyond its loading window (goal <= 1.00 s): median %.2f s, worst %.2f s (loading window median %.2f s) %s\n", mf, wf, ml, mf <= 1.0 ? "ok" : "MISSED"
        printf "start: cached \"Play now\" -> first movie call (goal <= 1.50 s): median %.2f s, worst %.2f s, ratio to goal %.2f %s\n", mc, wc, mc / 1.5, mc <= 1.5 ? "ok" : "MISSED"
        exit (nf > 0 && nc > 0 && mf <= 1.0 && mc <= 1.5) ? 0 : 1
    }' "$results" || verdict=1
client_memory_report "$memory" 500 || verdict=1
exit "$verdict"
