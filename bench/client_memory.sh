# The memory of a running client, for the whole-flow benchmarks: the proportional set size (PSS, from
# /proc/PID/smaps_rollup) of the program and of every process it started, by kind. Source it.

# The client's processes: the program and every process below it (the web engine's).
client_processes() {
    local all queue pid
    all="$(ps -e -o pid=,ppid=)"
    queue=("$1")
    while [ ${#queue[@]} -gt 0 ]; do
        pid="${queue[0]}"
        queue=("${queue[@]:1}")
        echo "$pid"
        queue+=($(awk -v p="$pid" '$2 == p {print $1}' <<<"$all"))
    done
}

# One line for the client PID: "total ui web net other web_count net_count owned" in KiB (PSS) and
# processes. `owned` is the PSS of all of them without its file-backed part (the anonymous and shared
# memory pages): the file-backed part is split with every other process on the machine that maps the
# same libraries and fonts, so it moves when they start or end; the client's own growth is not there.
client_memory_kib() {
    local client="$1" total=0 ui=0 web=0 net=0 other=0 webs=0 nets=0 owned=0 pid value own name
    for pid in $(client_processes "$client"); do
        read -r value own <<<"$(awk '/^Pss:/ {p = $2} /^Pss_File:/ {f = $2} END {print p + 0, p - f}' \
            "/proc/$pid/smaps_rollup" 2>/dev/null || true)"
        value=${value:-0}
        owned=$((owned + ${own:-0}))
        name="$(cat "/proc/$pid/comm" 2>/dev/null || true)"
        total=$((total + value))
        if [ "$pid" = "$client" ]; then
            ui=$((ui + value))
        else
            case "$name" in
                WebKitWebProces*) web=$((web + value)); webs=$((webs + 1)) ;;
                WebKitNetworkPr*) net=$((net + value)); nets=$((nets + 1)) ;;
                *) other=$((other + value)) ;;
            esac
        fi
    done
    echo "$total $ui $web $net $other $webs $nets $owned"
}

# Prints the samples of FILE (lines of client_memory_kib) by kind, with the median and worst total against
# the goal GOAL_MIB; fails when the median misses the goal or there is no sample.
client_memory_report() {
    awk -v goal="$2" '
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        NF >= 7 {
            n++; t[n] = $1 / 1024
            printf "memory: game running %d: PSS %4.0f MiB = program (UI) %3.0f + web %3.0f (%d processes) + network %3.0f (%d processes) + other %.0f\n", n, $1 / 1024, $2 / 1024, $3 / 1024, $6, $4 / 1024, $7, $5 / 1024
            if (t[n] > worst) worst = t[n]
        }
        END {
            if (n == 0) { print "memory: no sample"; exit 1 }
            m = median(t, n)
            printf "memory: PSS of all the client'"'"'s processes with the game running (goal <= %d MiB): median %.0f MiB, worst %.0f MiB, ratio to goal %.2f %s\n", goal, m, worst, m / goal, m <= goal ? "ok" : "MISSED"
            exit (m <= goal) ? 0 : 1
        }' "$1"
}
