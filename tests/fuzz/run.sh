#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in their own tree and runs each for a bounded time,
# starting from the seeds in tests/fuzz/seeds/<target>/ (and a few binary ones made here). A crash, a
# sanitizer report or a failed check stops the run with libFuzzer's report and a non-zero exit.
# Usage: run.sh BUILD_DIR [SECONDS_FOR_THE_FRAME_PARSER [SECONDS_FOR_EACH_OTHER_TARGET]]
set -euo pipefail
build="${1:-build-fuzz}"
frameSeconds="${2:-20}"
otherSeconds="${3:-10}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
targets=(frame zip settings dictionary game_params checksum_file movie_call cross_domain_policy)

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAUNCHER_SANITIZE=fuzzer -DLAUNCHER_CORE_ONLY=ON > /dev/null
fi
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

out="$build/fuzz"
for target in "${targets[@]}"; do
    mkdir -p "$out/$target"
    if [ -d "$root/tests/fuzz/seeds/$target" ]; then
        cp "$root/tests/fuzz/seeds/$target"/* "$out/$target/"
    fi
done
# Frames: a handshake followed by a frame, and a frame split by garbage.
printf '\xff\xcc\xee\xcc\x07\x00\x00\x00\x02\x03\x00abc\x00' > "$out/frame/seed-frame"
printf 'xx\xff\xcc\xee\xcc\x00\x00\x00\x00zz\xff\xcc\xee\xcc\x01\x00\x00\x00\x01' > "$out/frame/seed-resync"
# Dictionary: two records, then one whose length byte is out of range.
printf '\x09a/b/c.png\x01\x02\x03\x04\x05x.swf\xff\xff\xff\xff\x80zz' > "$out/dictionary/seed-records"
# The demo operator's whole settings file.
cp "$root/demo/config/config/cg.txt" "$out/settings/demo-cg.txt"
# Archives: stored and deflated entries, one written with a data descriptor as streaming zippers do.
python3 - "$out/zip" <<'PY'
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

for target in "${targets[@]}"; do
    seconds="$otherSeconds"
    [ "$target" = frame ] && seconds="$frameSeconds"
    log="$out/$target.log"
    if ! "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -artifact_prefix="$out/${target}-" -print_final_stats=1 "$out/$target" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz: ${target} failed; the input that did it is named above" >&2
        exit 1
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: ${target}: ${runs:-?} inputs in ${seconds}s, no crash"
done
