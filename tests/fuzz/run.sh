#!/usr/bin/env bash
# The parsers of outside input under libFuzzer (clang, ASan+UBSan), built in a tree of their own.
#
#   run.sh BUILD_DIR replay
#       Runs every input of the committed corpus (tests/fuzz/corpus/<target>/) and of the seeds
#       (tests/fuzz/seeds/<target>/ and a few binary ones made here) once through each target, without
#       mutation: a check that takes seconds (`make test`).
#   run.sh BUILD_DIR long [SECONDS [RUNS]]
#       Fuzzes each target, starting from that corpus and the seeds, until it has done RUNS executions
#       (default 10 000 000) or SECONDS have passed (default 600), then merges what it grew into the
#       committed corpus, minimised with -merge=1 (the fewest inputs that keep the coverage), and prints
#       the executions each target reached (`make fuzz-long`).
#
# FUZZ_TARGETS="frame zip ..." limits either mode to some targets. A crash, a sanitizer report or a failed
# check stops the run with libFuzzer's report, the input that did it, and a non-zero exit.
set -euo pipefail
build="${1:-build-fuzz}"
mode="${2:-replay}"
seconds="${3:-600}"
runs="${4:-10000000}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
allTargets="frame zip settings dictionary game_params checksum_file movie_call cross_domain_policy outside_address"
allTargets+=" movie_stream"
read -r -a targets <<<"${FUZZ_TARGETS:-$allTargets}"
maxLen=8192

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAUNCHER_SANITIZE=fuzzer -DLAUNCHER_CORE_ONLY=ON > /dev/null
fi
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

out="$build/fuzz"
generated="$out/generated"
rm -rf "$generated"
for target in "${targets[@]}"; do
    mkdir -p "$generated/$target"
done
# seed TARGET NAME BYTES: a seed that is easier to make than to keep as a file (BYTES as printf reads it).
seed() {
    [ -d "$generated/$1" ] && printf "$3" > "$generated/$1/$2"
    return 0
}
# Frames: a handshake followed by a frame, and a frame split by garbage.
seed frame seed-frame '\xff\xcc\xee\xcc\x07\x00\x00\x00\x02\x03\x00abc\x00'
seed frame seed-resync 'xx\xff\xcc\xee\xcc\x00\x00\x00\x00zz\xff\xcc\xee\xcc\x01\x00\x00\x00\x01'
# Dictionary: two records, then one whose length byte is out of range.
seed dictionary seed-records '\x09a/b/c.png\x01\x02\x03\x04\x05x.swf\xff\xff\xff\xff\x80zz'
# Movie streams (two bytes of read pattern first): whole in one piece, and in 3-byte pieces.
seed movie_stream seed-whole '\x00\x00fUfU\x03\x00\x00\x00FWS'
seed movie_stream seed-pieces '\x03\x00fUfU\x05\x00\x00\x00CWS\x0a\x00'
# The demo operator's whole settings file.
[ -d "$generated/settings" ] && cp "$root/demo/config/config/cg.txt" "$generated/settings/demo-cg.txt"
# Archives: stored and deflated entries, one written with a data descriptor as streaming zippers do.
if [ -d "$generated/zip" ]; then
    python3 - "$generated/zip" <<'PY'
import io, sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/seed-package.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("config/cg.txt"), "[global]\nlinkCount=1\n")
    z.writestr("config/main1.png", b"\x89PNG" + bytes(200), compress_type=zipfile.ZIP_DEFLATED)
stream = io.BytesIO()
with zipfile.ZipFile(stream, "w", compression=zipfile.ZIP_DEFLATED) as z:
    with z.open("hashdict.bin", "w", force_zip64=False) as entry:
        entry.write(b"\x05x.swf\x01\x00\x00\x00" * 20)
with open(sys.argv[1] + "/seed-descriptor.zip", "wb") as f:
    f.write(stream.getvalue())
PY
fi

# The input folders of a target that exist.
inputs() {
    local target="$1" dir
    for dir in "$root/tests/fuzz/corpus/$target" "$root/tests/fuzz/seeds/$target" "$generated/$target"; do
        [ -d "$dir" ] && echo "$dir"
    done
    return 0
}

fail() {
    local target="$1" log="$2"
    tail -n 60 "$log"
    echo "fuzz: ${target} failed; the input that did it is named above" >&2
    exit 1
}

if [ "$mode" = replay ]; then
    for target in "${targets[@]}"; do
        log="$out/$target-replay.log"
        mapfile -t dirs < <(inputs "$target")
        count="$(find "${dirs[@]}" -type f | wc -l)"
        # Inputs named as files are each run once, as they are.
        if ! find "${dirs[@]}" -type f -print0 |
            xargs -0 -r "$build/tests/fuzz/${target}_fuzzer" -timeout=10 -artifact_prefix="$out/${target}-" \
                > "$log" 2>&1; then
            fail "$target" "$log"
        fi
        echo "fuzz: ${target}: ${count} inputs replayed, no crash"
    done
    exit 0
fi

if [ "$mode" != long ]; then
    echo "usage: run.sh BUILD_DIR replay | run.sh BUILD_DIR long [SECONDS [RUNS]]" >&2
    exit 2
fi
summary="$out/long/summary.txt"
mkdir -p "$out/long"
: > "$summary"
for target in "${targets[@]}"; do
    work="$out/long/$target"
    merged="$out/long/$target.merged"
    corpus="$root/tests/fuzz/corpus/$target"
    log="$out/long/$target.log"
    rm -rf "$work" "$merged"
    mkdir -p "$work" "$merged" "$corpus"
    while read -r dir; do
        find "$dir" -type f -exec cp -t "$work" {} +
    done < <(inputs "$target")
    started="$(date +%s)"
    if ! "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -runs="$runs" -max_len="$maxLen" \
        -timeout=10 -artifact_prefix="$out/${target}-" -print_final_stats=1 "$work" > "$log" 2>&1; then
        fail "$target" "$log"
    fi
    elapsed=$(($(date +%s) - started))
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    if ! "$build/tests/fuzz/${target}_fuzzer" -merge=1 -max_len="$maxLen" -timeout=10 "$merged" "$work" \
        > "$out/long/$target-merge.log" 2>&1; then
        fail "$target" "$out/long/$target-merge.log"
    fi
    rm -rf "$corpus"
    mv "$merged" "$corpus"
    line="${target}: ${executions:-?} executions in ${elapsed}s; corpus $(find "$corpus" -type f | wc -l) inputs,"
    line+=" $(($(du -sb "$corpus" | cut -f1) / 1024)) KiB"
    echo "$line" | tee -a "$summary"
done
echo "fuzz: summary in $summary"
