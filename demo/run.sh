#!/usr/bin/env bash
# `make demo`: packs the demo operator's package onto the freshly built Launcher, serves the demo site with
# nginx on 127.0.0.1:18080 and runs the client against it on your display. Without a display it runs the
# client on a virtual one (Xvfb) and saves a screenshot instead.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
shift || true
here="$(cd "$(dirname "$0")" && pwd)"
out="$build/demo"
mkdir -p "$out/nginx-temp"
port=18080

"$build/tools/launcher-tool" pack --exe "$build/src/Launcher" --config "$here/config" --out "$out/Launcher"
"$build/tools/launcher-tool" settings "$out/Launcher" >"$out/settings.json"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -f "$out/nginx.pid" ] && kill "$(cat "$out/nginx.pid")" 2>/dev/null || true
}
trap cleanup EXIT

cat >"$out/nginx.conf" <<CONF
worker_processes 1;
pid $out/nginx.pid;
error_log $out/nginx-error.log;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 64; }
http {
    access_log $out/nginx-access.log;
    client_body_temp_path $out/nginx-temp; proxy_temp_path $out/nginx-temp; fastcgi_temp_path $out/nginx-temp;
    uwsgi_temp_path $out/nginx-temp; scgi_temp_path $out/nginx-temp;
    types { text/html html; text/plain txt; }
    default_type text/plain;
    server { listen 127.0.0.1:$port; root $here/site; }
}
CONF
if ! nginx -c "$out/nginx.conf" -e "$out/nginx-error.log"; then
    echo "demo: nginx could not listen on 127.0.0.1:$port (is another demo running?)" >&2
    exit 1
fi

cat <<TEXT
demo: the packed client is $out/Launcher (its settings as the client reads them: $out/settings.json)
demo: the demo site is served from $here/site on http://127.0.0.1:$port/
demo: what you will see: a rounded blue "Demo Game" window in the middle of the screen with a minimise
demo: and a close button at the top right and a "Website" button at the bottom left; "Loading..." shows
demo: until the demo page has loaded, then the page appears in the window's web area.
demo: - "Website" opens http://127.0.0.1:$port/news.html?from=launcher&lang=en in your web browser;
demo: - drag the window by its blue frame; F5 reloads the page; the close button asks before it quits;
demo: - "Play now" in the page starts the game: the launcher closes and logs the game address. The loading
demo:   and game windows are not part of this build yet, so the program ends there.
demo: the client's log: $out/launcher.log
TEXT

if [ -n "${DISPLAY:-}" ]; then
    LAUNCHER_LOG="$out/launcher.log" "$out/Launcher" "$@" || true
else
    echo "demo: no display (DISPLAY is not set): running on a virtual display for a few seconds"
    exec 5>"$out/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$out/display")"
    LAUNCHER_LOG="$out/launcher.log" "$out/Launcher" "$@" &
    pids+=($!)
    for _ in $(seq 100); do grep -q "first page complete" "$out/launcher.log" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    import -window root "$out/screenshot.png"
    echo "demo: screenshot of the virtual display: $out/screenshot.png"
fi
echo "demo: done; the log is $out/launcher.log"
