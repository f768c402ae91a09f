#!/usr/bin/env bash
# Hours of play, shortened: the whole flow (launcher page, loading window, game window) with a game movie
# that asks the file service for a file every 50 ms, cache hits and CDN downloads mixed (part of the cache
# is removed every minute), some names the CDN does not have, and the CDN restarted once half-way. Every
# 10 s it samples the proportional memory (PSS) of all the client's processes and the client's open
# descriptors; at the end it prints the memory slopes and the descriptors over time, and fails when memory
# grows faster than 1 MiB per minute or the descriptors grow (their lowest count rises).
# Two things move the PSS that are no growth. Its file-backed part (the web engine's libraries, fonts) is
# shared with every other process that maps the same files, so it jumps by tens of MiB whenever another
# program using WebKit starts or ends on the machine. And the web engine's collected heaps rise and fall
# by some MiB between two collections. So the verdict is taken on the client's own memory (PSS without
# its file-backed part: the anonymous and shared-memory pages, where a leak lands) and, of that, on the
# lowest sample of each two minutes, which a collection resets and a leak lifts (the engine's full
# collections come about every two minutes under this load: a one-minute window without one reads a peak
# as a trough); the slope of the whole PSS is printed beside it.
# Usage: soak.sh BUILD_DIR [MINUTES]   (default 10 minutes; SOAK_MINUTES works too; SOAK_INTERVAL=0 lets
# the movie play without asking for files, to tell the player's own cost from the file traffic's;
# SOAK_LEAK=KIB makes the movie keep KIB KiB a minute alive, a leak of known size the verdict must catch)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
minutes="${2:-${SOAK_MINUTES:-10}}"
# The measure (all but the first fifth) must hold two two-minute windows, or the slope of their lowest
# samples is a single point and says nothing.
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ $((minutes * 48)) -lt 240 ]; then
    echo "soak: a run of $minutes minutes is too short to judge; give at least 5 (two two-minute windows)" >&2
    exit 2
fi
launcher_bin="$build/src/Launcher"
tool_bin="$build/tools/launcher-tool"
shots="$build/soak"
mkdir -p "$shots"
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
source "$(dirname "$0")/client_memory.sh"

# --- the deployment: the demo site, a CDN of 400 files of 1-64 KB, eight of them lost ---------------------
start_desktop
count=400
missing=8
resources="$work/resources"
mkdir -p "$resources/soak"
for i in $(seq 0 $((count - 1))); do
    head -c $((1024 + (i * 7919) % 64512)) /dev/urandom >"$resources/soak/f$(printf %04d "$i").bin"
done
for i in $(seq 0 $((missing - 1))); do
    head -c 4096 /dev/urandom >"$resources/soak/lost$(printf %02d "$i").bin"
done
haxe -cp "$(dirname "$0")/soak" -main SoakGame -swf "$work/soak.swf" -swf-version 11 \
    -swf-header 400:300:30:203040 >/dev/null
deploy_demo "$launcher_bin" "$tool_bin" "$work/soak.swf" "$resources"
rm "$site"/cdn/soak/lost*.bin
sed -i "s|<flashVars>.*</flashVars>|<flashVars>port=$file_port\&amp;count=$count\&amp;missing=$missing\&amp;interval=${SOAK_INTERVAL:-50}\&amp;leak=${SOAK_LEAK:-0}</flashVars>|" \
    "$site/gameheader"

# --- the player starts the game ---------------------------------------------------------------------------
log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
wait_log "first page complete" 60 || { say "the launcher page never completed"; exit 1; }
play_now
wait_log "movie command 5 | soak started" 120 || { say "the soak movie never started"; tail "$log"; exit 1; }
say "soak for $minutes minutes"

descriptors() { ls "/proc/$client_pid/fd" 2>/dev/null | wc -l; }

samples="$work/samples.txt"
: >"$samples"
start=$(date +%s)
end=$((start + minutes * 60))
restarted=0
last_trim=$start
while [ "$(date +%s)" -lt "$end" ]; do
    kill -0 "$client_pid" 2>/dev/null || { say "the client ended during the soak"; exit 1; }
    now=$(date +%s)
    read -r total ui web net _ _ _ owned _ <<<"$(client_memory_kib "$client_pid")"
    printf '%d %d %d %d %d %d %d\n' $((now - start)) "$total" "$(descriptors)" "$ui" "$web" "$net" "$owned" \
        >>"$samples"
    # Every minute a third of the cached files go: the next asks for them are CDN downloads again.
    if [ $((now - last_trim)) -ge 60 ]; then
        find "$work/bin" -path '*soak*' -name 'f*.bin' 2>/dev/null | awk 'NR % 3 == 0' | xargs -r rm -f
        last_trim=$now
    fi
    # Half-way the CDN goes away for five seconds and comes back.
    if [ "$restarted" = 0 ] && [ $((now - start)) -ge $((minutes * 30)) ]; then
        say "CDN restarted"
        kill "$(cat "$nginx_pid_file")"
        sleep 5
        nginx -c "$work/nginx.conf" -e "$work/nginx-error.log"
        restarted=1
    fi
    sleep 10
done
grep "soak sent" "$log" | tail -1 | sed 's/^.*| /e2e: the movie: /'
grep -q "soak socket closed\|soak socket error" "$log" && { say "the movie lost its connection"; exit 1; }

# --- the verdict: the memory slopes after the first fifth of the run, the descriptors over time -----------
awk -v warm=$((minutes * 12)) '
    # The least-squares slope, in MiB a minute, of the points (x[i], y[i]), i = 1..n.
    function slope(x, y, n,   i, sx, sy, sxx, sxy) {
        if (n < 2) return 0
        for (i = 1; i <= n; i++) { sx += x[i]; sy += y[i]; sxx += x[i] * x[i]; sxy += x[i] * y[i] }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx) * 60
    }
    { t[NR] = $1; m[NR] = $2 / 1024; f[NR] = $3; u[NR] = $4 / 1024; w[NR] = $5 / 1024; k[NR] = $6 / 1024; o[NR] = $7 / 1024 }
    END {
        n = 0
        for (i = 1; i <= NR; i++) if (t[i] >= warm) { n++; x[n] = t[i]; pss[n] = m[i]; own[n] = o[i]; if (!first) first = i }
        raw = slope(x, pss, n)
        owned = slope(x, own, n)
        # The lowest sample of each two minutes of the measure (a last window of fewer than six samples is
        # left out: its lowest would be a peak as often as a trough).
        low = 0
        for (i = 1; i <= n; i++) {
            b = int((x[i] - x[1]) / 120) + 1
            count[b]++
            if (!(b in least) || own[i] < least[b]) { least[b] = own[i]; at[b] = x[i] }
            if (b > low) low = b
        }
        if (low > 1 && count[low] < 6) low--
        if (low < 2) {
            printf "soak: FAIL - %d two-minute window(s) measured, the memory slope needs two\n", low
            exit 1
        }
        for (b = 1; b <= low; b++) { lx[b] = at[b]; ly[b] = least[b] }
        lowest = slope(lx, ly, low)
        printf "soak: PSS %.0f MiB at the start of the measure, %.0f MiB at the end, slope %.2f MiB/min\n", m[first], m[NR], raw
        printf "soak: by process kind, start -> end (MiB): program %.0f -> %.0f, web pages %.0f -> %.0f, network %.0f -> %.0f\n",
            u[first], u[NR], w[first], w[NR], k[first], k[NR]
        printf "soak: own memory (PSS without files) %.0f -> %.0f MiB, slope %.2f MiB/min; its lowest of each two minutes:", o[first], o[NR], owned
        for (b = 1; b <= low; b++) printf " %.0f", ly[b]
        printf ", slope %.2f MiB/min\n", lowest
        line = "soak: descriptors:"
        for (i = 1; i <= NR; i += 6) line = line " " f[i] "@" int(t[i] / 60) "m"
        print line " " f[NR] "@end"
        # Downloads and replies in flight hold a few descriptors for a moment, so one sample against
        # another says nothing; a leak lifts the lowest count. Compare the lowest count of the first
        # two minutes of the measure with the lowest of its last two.
        for (i = first; i <= NR; i++) {
            if (t[i] < t[first] + 120 && (early == "" || f[i] < early)) early = f[i]
            if (t[i] > t[NR] - 120 && (late == "" || f[i] < late)) late = f[i]
        }
        grew = late > early
        if (lowest > 1.0) print "soak: FAIL - memory grows by more than 1 MiB a minute"
        printf "soak: fewest descriptors in the first two minutes of the measure %d, in the last two %d\n", early, late
        if (grew) print "soak: FAIL - descriptors grew from " early " to " late
        exit (lowest > 1.0 || grew) ? 1 : 0
    }' "$samples"
