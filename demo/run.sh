#!/usr/bin/env bash
# `make demo`: packs the demo operator's package onto the freshly built Launcher and runs it.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
out="$build/demo"
mkdir -p "$out"
"$build/tools/launcher-tool" pack --exe "$build/src/Launcher" --config "$here/config" --out "$out/Launcher"
"$build/tools/launcher-tool" settings "$out/Launcher" > "$out/settings.json"
echo "demo: the packed client is $out/Launcher; its settings as the client reads them: $out/settings.json"
echo "demo: this build runs the client's start-up (package, settings, data directory, front-end choice);"
echo "demo: the windows are not built yet, so it reports its decision and ends. Log: $out/launcher.log"
LAUNCHER_LOG="$out/launcher.log" "$out/Launcher" "$@"
