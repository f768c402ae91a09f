#!/usr/bin/env bash
# Builds the frame parser fuzzer with clang's libFuzzer and runs it for a bounded time.
# Usage: run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="${1:-build}"
seconds="${2:-30}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$build/fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root/src" \
    "$root/tests/fuzz/FrameFuzzer.cpp" \
    "$root/src/base/inet/socket/FrameParser.cpp" \
    "$root/src/base/inet/socket/PacketReader.cpp" \
    -o "$out/frame_fuzzer"
# Seeds: a handshake followed by a frame, and a frame split by garbage.
printf '\xff\xcc\xee\xcc\x07\x00\x00\x00\x02\x03\x00abc\x00' > "$out/corpus/seed-frame"
printf 'xx\xff\xcc\xee\xcc\x00\x00\x00\x00zz\xff\xcc\xee\xcc\x01\x00\x00\x00\x01' > "$out/corpus/seed-resync"
"$out/frame_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus" 2>&1 | tail -n 12
echo "fuzz: frame parser and packet reader ran ${seconds}s without a crash"
