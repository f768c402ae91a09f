#!/usr/bin/env bash
# Runs a command on a fresh Xvfb display of its own (1280x1024, 24 bits), then stops the display.
# Usage: with_display.sh COMMAND [ARGS...]
set -euo pipefail
work="$(mktemp -d)"
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# The programs under test may still be writing below $work for a moment: a folder left behind must not
# fail the test.
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
export NO_AT_BRIDGE=1
# Web views keep caches and data under the XDG folders: each run gets its own.
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
"$@"
