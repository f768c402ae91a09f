#!/usr/bin/env bash
# What a player keeps between runs, with the real packed Launcher: the operator's page keeps its cookie
# and local storage, the game movie its local shared object, across restarts and a cleaning of the web
# cache (which removes only the cache: a cached script is fetched again), and a second operator's client
# sees none of it. The game movie (tests/e2e/movies/GameProbe.hx) never registers "_InitGameParams" yet
# gets its reports at once, and the window keeps painting and answering while the outside-address page
# takes 2.5 s. Usage: web_data_e2e.sh LAUNCHER LAUNCHER_TOOL GAME_MOVIE OUTPUT_DIR
set -euo pipefail

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"

start_desktop

# --- the operator's site: a page that reports what it finds and keeps a cookie and a stored value -----
site="$work/site"
mkdir -p "$site"
cat >"$site/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="/cached.js"></script></head>
<body style="margin:0;background:#f0e0c0">
<script>
const cookie = (document.cookie.match(/(?:^|; )login=([^;]*)/) || [null, "none"])[1];
const stored = localStorage.getItem("note") || "none";
new Image().src = "/report?cookie=" + cookie + "&storage=" + stored + "&script=" + window.cachedScript;
document.cookie = "login=alice; max-age=86400; path=/";
localStorage.setItem("note", "kept");
</script>
</body></html>
HTML
echo 'window.cachedScript = "loaded";' >"$site/cached.js"
: >"$site/report"
start_nginx "$site" '
        location = /cached.js { expires 1h; }
        location = /index.html { add_header Cache-Control no-store; }
        location /report { try_files /report =404; }'

# The outside-address page answers after 2.5 s.
ip_port=$((port + 1))
python3 - "$ip_port" >"$work/ip.log" 2>&1 <<'PY' &
import http.server, sys, time
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(2.5)
        body = b"Your address is\n[203.0.113.7]\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Slow).serve_forever()
PY
pids+=($!)

# --- two operators, each with a launcher package (its page) and a game package (firstUrl, the movie) ----
make_launcher() {  # make_launcher OPERATOR: $work/OPERATOR-launcher/Launcher
    local pkg="$work/pkg-$1-launcher" dir="$work/$1-launcher"
    mkdir -p "$pkg/config" "$dir"
    convert -size 400x300 xc:'#2a4d8f' "$pkg/config/main1.png"
    convert -size 24x24 xc:'#e02020' "$pkg/config/1_n.png"
    convert -size 24x24 xc:'#801010' "$pkg/config/1_d.png"
    cat >"$pkg/config/cg.txt" <<CG
[global]
title=Web $1
initname=$1
gameheader=http://127.0.0.1:$port/startgame?
closeMsg=Quit?
linkCount=2
spid=web_data
[link1]
type=3
x=370
y=6
[link2]
type=4
url=http://127.0.0.1:$port/index.html
x=20
y=50
width=360
height=200
CG
    "$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$dir/Launcher" >/dev/null
}
make_game() {  # make_game OPERATOR: $work/OPERATOR-game/Launcher with the movie as its game frame
    local pkg="$work/pkg-$1-game" dir="$work/$1-game"
    mkdir -p "$pkg/config" "$dir/web_data"
    local sheet=(-size 64x120 xc:'#405070')
    for state in 0 1 2; do
        sheet+=(-fill '#9040c0' -draw "rectangle 0,$((40 + state * 24)) 21,$((61 + state * 24))")
    done
    convert "${sheet[@]}" "$pkg/config/style.png"
    convert -size 64x64 xc:'#2a4d8f' "$pkg/config/main1.png"
    convert -size 16x16 xc:'#ffd000' "$pkg/config/logo.png"
    {
        cat <<CG
[global]
title=Game $1
initname=$1
firstUrl=http://127.0.0.1:$port/game
ipUrl=http://127.0.0.1:$ip_port/ip
from=webdata
aesKey=0123456789abcdef
spid=web_data
clearFlashTitle=Clean
clearFlashMsg=Clean the web cache?
picCount=9
gameButtonCount=1
menuCount=1
linkCount=1
[link1]
type=3
[gamebutton1]
type=11
x=-28
y=4
image=9
[menu1]
title=Clean cache
type=2
[gamePic9]
x=0
y=40
width=22
height=22
interval=2
CG
        for n in 1 2 3 4 5 6 7 8; do
            echo "edgeImage$n=$n"
            printf '[gamePic%d]\nx=%d\ny=0\nwidth=6\nheight=6\n' "$n" $((n * 6))
        done
    } >"$pkg/config/cg.txt"
    "$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$dir/Launcher" >/dev/null
    "$tool_bin" encipher --key 0123456789abcdef "$movie" "$dir/web_data/GameFrame.dat" >/dev/null
}
make_launcher OperatorA
make_launcher OperatorB
make_game OperatorA
make_game OperatorB

run() {  # run NAME BINARY: starts a client with the log $work/NAME.log
    log="$work/$1.log"
    LAUNCHER_LOG="$log" "$2" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
}
script_cached() { grep -rqs cachedScript "$XDG_CACHE_HOME/$1/pages"; }
reports() { grep -c "GET /report" "$work/access.log" 2>/dev/null || true; }
script_fetches() { grep -c "GET /cached.js" "$work/access.log" 2>/dev/null || true; }
# Runs OPERATOR's launcher until its page has reported; answers with the page's report.
page_run() {
    local before
    before="$(reports)"
    run "$2" "$work/$1-launcher/Launcher"
    for _ in $(seq 600); do [ "$(reports)" -gt "$before" ] && break; sleep 0.1; done
    # Only a report of this run counts: after a time-out there is none, not the one of the run before.
    page_said="$(grep "GET /report" "$work/access.log" 2>/dev/null | tail -n +$((before + 1)) | head -1 |
        sed 's/.*GET \(\/report[^ ]*\).*/\1/')"
    say "$2: the page said ${page_said:-nothing}"
    # The engine stores cache entries in the background: wait until the script is in the disk cache.
    for _ in $(seq 100); do script_cached "$1" && break; sleep 0.1; done
    # Close at once (what the page wrote must not be lost): the close button, then OK in the question.
    local id x y
    id="$(xdotool search --onlyvisible --name "^Web $1\$" | head -1)"
    read -r x y < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    xdotool mousemove $((x + 382)) $((y + 18)) sleep 0.2 click 1
    wait_window "^$1\$"
    xdotool key alt+o
    exit_code=-1
    wait_gone "$client_pid" 15 || say "$2 did not end"
}
wait_window() { timeout 15 xdotool search --sync --onlyvisible --name "$1" >/dev/null 2>&1 || say "no window $1"; }
said() { wait_log "movie command 5 | $1" "${2:-20}"; }
game_run() {  # game_run OPERATOR NAME: starts OPERATOR's game and waits for the movie
    run "$2" "$work/$1-game/Launcher"
    wait_log "movie command 3" 90
}
quit_game() {  # F4 makes the movie close the game (command 1)
    xdotool mousemove 640 600 sleep 0.2 key F4
    exit_code=-1
    wait_gone "$client_pid" 15 || say "the game did not end"
}

# --- 1. first runs: nothing kept yet ----------------------------------------------------------------------
page_run OperatorA page-a1
check "first run: the page finds no cookie and no stored value" \
    test "$page_said" = "/report?cookie=none&storage=none&script=loaded"
check "the page's script came from the server once" test "$(script_fetches)" = 1
check "closed cleanly" test "$exit_code" = 0

check "the game movie starts" game_run OperatorA game-a1
check "first run: the movie finds no saved data and writes it" said "saved data none, written"
# The movie never registers _InitGameParams; its reports do not wait for it.
xdotool mousemove 700 500 sleep 0.2 click 3
check "a right click reaches the movie at once" said "got 2,700,500" 3
xdotool key F2
check "a function key reaches the movie at once" said "got 6,1" 3
# F3: the movie asks for the machine information; the address page answers after 2.5 s. Meanwhile a right
# click is answered and the movie's frames keep reaching the screen (a pixel of it sampled 10 times a
# second: its colour changes with every frame).
/usr/bin/python3 - "$work/samples.txt" <<'PY' &
import sys, time
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
root = Gdk.get_default_root_window()
with open(sys.argv[1], "w") as out:
    end = time.time() + 8
    while time.time() < end:
        pixel = Gdk.pixbuf_get_from_window(root, 640, 600, 1, 1).get_pixels()[:3].hex()
        out.write("%.3f %s\n" % (time.time(), pixel))
        out.flush()
        time.sleep(0.1)
PY
sampler=$!
for _ in $(seq 100); do [ -s "$work/samples.txt" ] && break; sleep 0.1; done
xdotool key F3
xdotool mousemove 650 520 click 3
check "input is answered while the address page is awaited" said "got 2,650,520" 5
check "the report carries the address" said "got 5,[0-9a-f-]*,203.0.113.7,webdata" 10
shot 01-after-report.png
check "the right click was answered before the report" \
    test "$(grep -n 'got 2,650,520' "$log" | cut -d: -f1)" -lt "$(grep -n 'got 5,' "$log" | cut -d: -f1)"
wait "$sampler" || true
asked="$(grep 'movie command 7' "$log" | head -1 | cut -d' ' -f2)"
reported="$(grep 'game window: machine' "$log" | head -1 | cut -d' ' -f2)"
waiting="$(awk -v a="$asked" -v r="$reported" '$1 > a && $1 < r' "$work/samples.txt")"
say "address page asked at $asked, report at $reported; $(echo "$waiting" | grep -c .) samples meanwhile," \
    "$(echo "$waiting" | awk '{print $2}' | sort -u | grep -c .) colours"
check "the window painted while the address page was awaited" \
    test "$(echo "$waiting" | awk '{print $2}' | sort -u | grep -c .)" -ge 5
quit_game
check "the game ends cleanly" test "$exit_code" = 0

# --- 2. after a restart: everything is still there, the script comes from the cache -----------------------
page_run OperatorA page-a2
check "restart: the page reads its cookie and stored value" \
    test "$page_said" = "/report?cookie=alice&storage=kept&script=loaded"
check "restart: the cached script is not fetched again" test "$(script_fetches)" = 1
check "the movie starts again" game_run OperatorA game-a2
check "restart: the movie reads its saved data" said "saved data kept-42"

# --- 3. cleaning the web cache from the game window's menu ------------------------------------------------
xdotool mousemove 1263 15 sleep 0.2 click 1
sleep 0.7
xdotool key Down Return
sleep 1
shot 03-clean-question.png
xdotool key alt+o
check "the pages' cache is cleaned" wait_log "web cache (pages): removed" 20
check "the Flash controls' cache is cleaned" wait_log "web cache (flash): removed" 20
check "the cached script left the disk cache" bash -c "! grep -rqs cachedScript '$XDG_CACHE_HOME/OperatorA/pages'"
quit_game

page_run OperatorA page-a3
check "after cleaning: the cookie and stored value stay" \
    test "$page_said" = "/report?cookie=alice&storage=kept&script=loaded"
check "after cleaning: the cached script is fetched again" test "$(script_fetches)" = 2
check "the movie starts after cleaning" game_run OperatorA game-a3
check "after cleaning: the saved data stays" said "saved data kept-42"
quit_game

# --- 4. a second operator's client sees none of it ----------------------------------------------------------
page_run OperatorB page-b1
check "second operator: no cookie, no stored value" \
    test "$page_said" = "/report?cookie=none&storage=none&script=loaded"
check "the second operator's movie starts" game_run OperatorB game-b1
check "second operator: no saved data" said "saved data none, written"
quit_game

check "data kept in the operator's XDG data folder" test -s "$XDG_DATA_HOME/OperatorA/pages/cookies.sqlite"
check "cache kept in the operator's XDG cache folder" test -d "$XDG_CACHE_HOME/OperatorA/pages"
check "nothing kept in a folder all clients would share" test ! -e "$XDG_DATA_HOME/Launcher"

say "screenshots in $shots"
finish
