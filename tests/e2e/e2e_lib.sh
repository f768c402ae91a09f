# Shared parts of the end-to-end scripts: results and waiting (e2e_checks.sh), screenshots, a virtual
# display with openbox and per-run home and XDG folders, a recorder as the default handler for web
# addresses, nginx on a loopback port and the demo operator's deployment. Source it after setting `shots` (the screenshot folder); it makes `work` and cleans up.
work="$(mktemp -d)"
pids=()
nginx_pid_file="$work/nginx.pid"

cleanup() {
    set +e
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    [ -f "$nginx_pid_file" ] && kill "$(cat "$nginx_pid_file")" 2>/dev/null
    sleep 0.3
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    [ -n "${E2E_KEEP:-}" ] && echo "e2e: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/e2e_checks.sh"
shot() { import -display "$DISPLAY" -window root "$shots/$1"; }
# Takes screenshot $1 until pixel ($2, $3) has colour $4 (RRGGBB), for up to $5 seconds (default 10): a
# loaded machine may draw late. The last screenshot stays for the checks that follow.
shot_until() {
    local name="$1" x="$2" y="$3" colour="$4" limit="${5:-10}" i
    for ((i = 0; i < limit * 4; i++)); do
        shot "$name"
        [ "$(pixel "$shots/$name" "$x" "$y")" = "$colour" ] && return 0
        sleep 0.25
    done
    return 1
}

# Starts Xvfb (1280x1024) and openbox with the given rc file (optional), with a home of the run's own.
start_desktop() {
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$work/display")"
    say "display $DISPLAY"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    if [ -n "${1:-}" ]; then
        openbox --sm-disable --config-file "$1" >/dev/null 2>&1 &
    else
        openbox --sm-disable >/dev/null 2>&1 &
    fi
    pids+=($!)
    sleep 0.7
    # A desktop colour of its own, so see-through pixels can be told from black ones.
    xsetroot -solid '#336633'
}

# The default handler for web addresses writes each address it is asked to open into $opened.
record_opened_addresses() {
    opened="$work/opened.txt"
    cat >"$work/recorder.sh" <<REC
#!/bin/sh
printf '%s\n' "\$1" >> "$opened"
REC
    chmod +x "$work/recorder.sh"
    cat >"$XDG_DATA_HOME/applications/e2e-recorder.desktop" <<DESK
[Desktop Entry]
Type=Application
Name=E2E recorder
Exec=$work/recorder.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESK
    cat >"$XDG_CONFIG_HOME/mimeapps.list" <<MIME
[Default Applications]
x-scheme-handler/http=e2e-recorder.desktop
x-scheme-handler/https=e2e-recorder.desktop
MIME
}

# Starts nginx serving $1 on a free loopback port ($port); $2 holds extra lines of its server block.
start_nginx() {
    local root="$1" extra="${2:-}" attempt candidate
    mkdir -p "$work/nginx-temp"
    port=""
    for attempt in 1 2 3 4 5; do
        candidate=$((20000 + (RANDOM % 20000)))
        cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $nginx_pid_file;
error_log $work/nginx-error.log;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 64; }
http {
    access_log $work/access.log;
    client_body_temp_path $work/nginx-temp; proxy_temp_path $work/nginx-temp;
    fastcgi_temp_path $work/nginx-temp; uwsgi_temp_path $work/nginx-temp; scgi_temp_path $work/nginx-temp;
    types { text/html html; application/octet-stream dat swf; }
    server {
        listen 127.0.0.1:$candidate;
        root $root;
$extra
    }
}
CONF
        if nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" 2>/dev/null; then
            port=$candidate
            break
        fi
    done
    [ -n "$port" ] || { say "nginx did not start"; cat "$work/nginx-error.log"; exit 1; }
    say "nginx on 127.0.0.1:$port"
}

# Clicks "Play now" in the demo launcher's web area (the 640x440 launcher lies centred on the 1280x1024
# screen), PAUSE seconds (default 0.2) after the pointer arrives.
play_now() { xdotool mousemove $((320 + 20 + 70)) $((292 + 56 + 78)) sleep "${1:-0.2}" click 1; }

# The demo operator's deployment on loopback, as the flow tests and the soak use it: the demo site and a
# CDN built from RESOURCES and MOVIE (the game frame), served by nginx on $port; the file service's port
# $file_port; the demo package packed onto LAUNCHER as $client. Sets site, file_port, pkg and client.
# Usage: deploy_demo LAUNCHER LAUNCHER_TOOL MOVIE RESOURCES
deploy_demo() {
    local launcher="$1" tool="$2" movie="$3" resources="$4" demo
    demo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../demo" && pwd)"
    site="$work/site"
    cp -r "$demo/site" "$site"
    start_nginx "$site" '
        location = /gameheader { default_type text/xml; }
        location = /notice { return 200 "ok"; }'
    file_port=$((port + 1))
    sed -i "s/18080/$port/g; s/18090/$file_port/g" "$site/gameheader" "$site/index.html"
    "$tool" cdn --resources "$resources" --frame "$movie" --out "$site/cdn" --key DemoGameFrameKey >/dev/null
    pkg="$work/package"
    cp -r "$demo/config" "$pkg"
    sed -i "s/18080/$port/g; s/^connectPort=18090/connectPort=$file_port/" "$pkg/config/cg.txt"
    client="$work/bin/Launcher"
    mkdir -p "$work/bin"
    "$tool" pack --exe "$launcher" --config "$pkg" --out "$client" >/dev/null
}

# The web engine's page processes that client PID $1 started, directly or below a sandbox (one id a line).
web_processes() {
    ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
        { parent[$1] = $2; name[$1] = $3 }
        END {
            for (p in parent) {
                if (name[p] !~ /^WebKitWebProces/) continue
                for (q = parent[p]; q != "" && q > 1; q = parent[q]) if (q == root) { print p; break }
            }
        }'
}
