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
# The CDN: the demo game's pictures and data, its dictionary and the enciphered game movie.
rm -rf "$out/cdn"
"$build/tools/launcher-tool" cdn --resources "$here/game/resources" --frame "$build/demo/DemoGame.swf" \
    --out "$out/cdn" --key DemoGameFrameKey >/dev/null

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
    types { text/html html; text/plain txt; image/png png; }
    default_type text/plain;
    server {
        listen 127.0.0.1:$port;
        root $here/site;
        # The game parameters (the request carries the port and version as query parameters).
        location = /gameheader { default_type text/xml; }
        location = /notice { return 200 "ok"; }
        location /cdn/ { alias $out/cdn/; }
    }
}
CONF
if ! nginx -c "$out/nginx.conf" -e "$out/nginx-error.log"; then
    echo "demo: nginx could not listen on 127.0.0.1:$port (is another demo running?)" >&2
    exit 1
fi

# The operator's check of the deployment, as a client will meet it (a failed check does not stop the demo).
echo "demo: launcher-tool doctor $out/Launcher --deep"
"$build/tools/launcher-tool" doctor "$out/Launcher" --deep || echo "demo: the doctor found faults (above)"

cat <<TEXT
demo: the packed client is $out/Launcher (its settings as the client reads them: $out/settings.json)
demo: the demo site is served from $here/site on http://127.0.0.1:$port/
demo: what you will see: a rounded blue "Demo Game" window in the middle of the screen with a minimise
demo: and a close button at the top right and a "Website" button at the bottom left; "Loading..." shows
demo: until the demo page has loaded, then the page appears in the window's web area.
demo: - "Website" opens http://127.0.0.1:$port/news.html?from=launcher&lang=en in your web browser;
demo: - drag the window by its blue frame; F5 reloads the page; the close button asks before it quits;
demo: - "Play now" in the page starts the game: the loading window fetches the game parameters, the
demo:   checksum file, the dictionary and the enciphered game movie from the CDN (http://127.0.0.1:$port/cdn/),
demo:   starts the file service on 127.0.0.1:18090 and opens the game window;
demo: - the game window shows the demo game: it loads its pictures and data through the file service, and
demo:   its buttons drive the client (title, machine information, full screen, taskbar flash, a link
demo:   button, restart, quit); right clicks and F1-F12 are reported into the game; the title-bar buttons
demo:   close, maximise/restore, minimise, hide to the tray (where the desktop shows a tray; minimise otherwise), open the settings menu.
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
    export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache"
    export XDG_DATA_HOME="$out/home/.local/share" NO_AT_BRIDGE=1
    rm -rf "$out/home" "$out/demo_data"
    mkdir -p "$XDG_CONFIG_HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
    xsetroot -solid '#336633'
    log="$out/launcher.log"
    rm -f "$log"
    LAUNCHER_LOG="$log" "$out/Launcher" "$@" &
    pids+=($!)
    wait_log() { for _ in $(seq $(($2 * 10))); do grep -q -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
    wait_log "first page complete" 20 || true
    sleep 1
    import -window root "$out/01-launcher.png"
    # "Play now" in the page: the launcher's web area starts at (20, 56) of the centred 640x440 window.
    xdotool mousemove $(((1280 - 640) / 2 + 20 + 70)) $(((1024 - 440) / 2 + 56 + 78)) click 1
    wait_log "game flow: loading window" 10 || true
    sleep 0.3
    import -window root "$out/02-loading.png"
    wait_log "movie command 5 | file data/level.txt" 60 || echo "demo: the game did not load its files (see the log)"
    sleep 1
    import -window root "$out/03-game.png"
    echo "demo: screenshots of the virtual display: $out/01-launcher.png, 02-loading.png, 03-game.png"
fi
echo "demo: done; the log is $out/launcher.log"
