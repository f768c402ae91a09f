#!/usr/bin/env bash
# What a game movie receives, timed inside the movie: the demo deployment on loopback nginx, the whole flow
# (launcher page, loading window, game window) with a bench movie (movies/TransferBench.hx) that asks the
# file service, on its one socket, for 16 x 2 MB and 400 x 2 KB files at once (cache hits; the socket goes
# through the game window's socket relay), and loads the 2 MB files by URLLoader (the host's HTTP path).
# Peers in the same run, while the game window plays: a plain client on one connection to the same file
# service (movie_transfer/plain_client.py), and a page in a web view fetching the same 2 MB files from the
# same nginx (movie_transfer/page_fetch.py). Prints each side's median and worst round and the ratios, and
# for the socket sets how much of the movie's time its own data handler took (Ruffle running the movie's
# reading and parsing); the rest of that time the movie waited for its requests to go out and for bytes.
# Usage: movie_transfer_bench.sh BUILD_DIR   (TRANSFER_ROUNDS: timed rounds per set, default 11: a round of
# the big set takes 70 to 140 ms on a 2-core machine, from one round to the next, and five left the median
# to two or three of them)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
rounds="${TRANSFER_ROUNDS:-11}"
here="$(cd "$(dirname "$0")" && pwd)"
shots="$build/movie_transfer"
mkdir -p "$shots"
source "$here/../tests/e2e/e2e_lib.sh"

big_count=16 big_size=$((2 * 1024 * 1024)) small_count=400 small_size=2048

# --- the deployment: the demo site, a CDN holding both sets, the big set also plain on nginx ------------
start_desktop
resources="$work/resources"
mkdir -p "$resources/bench"
for i in $(seq 0 $((big_count - 1))); do
    head -c "$big_size" /dev/urandom >"$resources/bench/big$(printf %03d "$i").bin"
done
for i in $(seq 0 $((small_count - 1))); do
    head -c "$small_size" /dev/urandom >"$resources/bench/small$(printf %03d "$i").bin"
done
haxe -cp "$here/movies" -main TransferBench -swf "$work/transfer.swf" -swf-version 11 \
    -swf-header 400:300:30:203040 >/dev/null
deploy_demo "$build/src/Launcher" "$build/tools/launcher-tool" "$work/transfer.swf" "$resources"
mkdir -p "$site/plain/bench"
cp "$resources"/bench/big*.bin "$site/plain/bench/"
cp "$here/movie_transfer/fetch.html" "$site/plain/fetch.html"
vars="port=$file_port\\&amp;rounds=$rounds\\&amp;bigCount=$big_count\\&amp;bigSize=$big_size"
vars="$vars\\&amp;smallCount=$small_count\\&amp;smallSize=$small_size\\&amp;httpBase=http://127.0.0.1:$port/plain/"
sed -i "s|<flashVars>.*</flashVars>|<flashVars>$vars</flashVars>|" "$site/gameheader"

# --- the movie's figures: the player starts the game, the movie times and reports ------------------------
log="$work/client.log"
LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
wait_log "first page complete" 60 || { say "the launcher page never completed"; exit 1; }
play_now
wait_log "movie command 5 | transfer \(done\|failed\)" 60 || {
    say "the bench movie did not finish"
    tail "$log"
    exit 1
}
if grep -q "movie command 5 | transfer failed" "$log"; then
    grep "movie command 5 | transfer failed" "$log" | sed 's/^.*| /movie transfer: the movie: /'
    exit 1
fi
figures="$work/figures.txt"
grep -o "movie command 5 | transfer [a-z]* round.*" "$log" | sed 's/^movie command 5 | transfer /movie /' >"$figures"

# --- the peers, while the game window still plays ------------------------------------------------------------
python3 "$here/movie_transfer/plain_client.py" "$file_port" "$rounds" "$big_count" "$big_size" \
    "$small_count" "$small_size" | sed 's/^transfer /plain /' >>"$figures"
/usr/bin/python3 "$here/movie_transfer/page_fetch.py" \
    "http://127.0.0.1:$port/plain/fetch.html?count=$big_count&size=$big_size&rounds=$rounds" 2>/dev/null |
    sed 's/^transfer /page /' >>"$figures"

# --- the verdict: median and worst round of each, and the ratios ------------------------------------------
awk '
    function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    function median(a, n) { sort(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    # MB/s for the big sets, files/s for the small one; the worst round is the slowest.
    {
        key = $1 " " $2; k = ++n[key]
        rate = $2 == "small" ? $6 / ($10 / 1000) : $8 / 1048576 / ($10 / 1000)
        r[key, k] = rate
        if (!(key in worst) || rate < worst[key]) worst[key] = rate
        ms[key, k] = $10
        handled[key, k] = $12
        reading[key, k] = $14
    }
    function med(key,   i, a) { for (i = 1; i <= n[key]; i++) a[i] = r[key, i]; return median(a, n[key]) }
    function medOf(table, key,   i, a) { for (i = 1; i <= n[key]; i++) a[i] = table[key, i]; return median(a, n[key]) }
    function row(label, mine, peer, unit, goal,   m, p, w) {
        if (!(mine in n) || !(peer in n)) { printf "movie transfer: %s: missing figures\n", label; bad = 1; return }
        m = med(mine); p = med(peer); w = worst[mine] / worst[peer]
        printf "movie transfer: %-28s movie %7.1f %s (worst %7.1f), peer %7.1f %s (worst %7.1f): ratio %.2f (worst rounds %.2f), goal >= %.1f%s\n",
            label, m, unit, worst[mine], p, unit, worst[peer], m / p, w, goal, (m / p >= goal ? "" : "  NOT MET")
        if (m / p < goal) bad = 1
        if (mine != "movie http")
            printf "movie transfer: %-28s of the movie median %d ms a round, its own data handler took %d ms (reading the socket %d ms)\n",
                "", medOf(ms, mine), medOf(handled, mine), medOf(reading, mine)
    }
    END {
        row("16 x 2 MB, socket relay", "movie big", "plain big", "MB/s", 0.5)
        row("400 x 2 KB, socket relay", "movie small", "plain small", "files/s", 0.5)
        row("16 x 2 MB, URLLoader", "movie http", "page big", "MB/s", 0.5)
        exit bad
    }' "$figures"
