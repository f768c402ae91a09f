# The results and waits of the end-to-end scripts, without any set-up of their own: e2e_lib.sh sources
# this, and so may a script that runs inside a session another script prepared (the compositor test).
failures=0
passes=0

say() { echo "e2e: $*"; }
check() {  # check NAME CONDITION-COMMAND...
    local name="$1"
    shift
    if "$@"; then
        say "ok   - $name"
        passes=$((passes + 1))
    else
        say "FAIL - $name"
        failures=$((failures + 1))
    fi
}
# Prints the totals and answers with the result.
finish() {
    say "$passes passed, $failures failed"
    [ "$failures" = 0 ]
}

# Waits up to $2 seconds for a line matching $1 in the client's log ($log).
wait_log() {
    local pattern="$1" limit="${2:-20}" i
    for ((i = 0; i < limit * 10; i++)); do
        grep -q -- "$pattern" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to $3 seconds for $2 lines matching $1 in the client's log.
wait_log_count() {
    local pattern="$1" count="$2" limit="${3:-20}" i
    for ((i = 0; i < limit * 10; i++)); do
        [ "$(grep -c -- "$pattern" "$log" 2>/dev/null)" -ge "$count" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_gone() {  # waits for a process to end; answers its exit code through $exit_code
    local pid="$1" limit="${2:-10}" i
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && exit_code=0 || exit_code=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}
# The colour (RRGGBB) of one pixel of a screenshot.
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6; }
