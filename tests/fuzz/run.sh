#!/usr/bin/env bash
# Builds the frame parser fuzzer with clang's libFuzzer in its own tree and runs it for a bounded time.
# Usage: run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="${1:-build-fuzz}"
seconds="${2:-30}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLAUNCHER_SANITIZE=fuzzer -DLAUNCHER_CORE_ONLY=ON > /dev/null
fi
cmake --build "$build" --target frame_fuzzer
out="$build/fuzz"
mkdir -p "$out/corpus"
# Seeds: a handshake followed by a frame, and a frame split by garbage.
printf '\xff\xcc\xee\xcc\x07\x00\x00\x00\x02\x03\x00abc\x00' > "$out/corpus/seed-frame"
printf 'xx\xff\xcc\xee\xcc\x00\x00\x00\x00zz\xff\xcc\xee\xcc\x01\x00\x00\x00\x01' > "$out/corpus/seed-resync"
"$build/tests/fuzz/frame_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus" 2>&1 | tail -n 12
echo "fuzz: frame parser and packet reader ran ${seconds}s without a crash"
