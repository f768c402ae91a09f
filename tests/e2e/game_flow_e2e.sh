#!/usr/bin/env bash
# The whole game flow as a player meets it, with the demo operator's package, site and game: the launcher
# page, its game link, the loading window fetching the parameters, checksum file, dictionary and game
# frame from nginx, the game window whose movie loads its files through the file service (first from the
# CDN, then from the cache while the CDN has lost one), and a CDN that fails.
# Usage: game_flow_e2e.sh LAUNCHER LAUNCHER_TOOL DEMO_MOVIE OUTPUT_DIR
set -euo pipefail

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
demo="$(cd "$(dirname "$0")/../../demo" && pwd)"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$demo/game/resources"

# The demo game's Quit button: the maximised movie area is 1280x994 from y 30, the stage scaled by 1.6.
quit_game() { xdotool mousemove $((674 * 16 / 10)) $((30 + 261 * 16 / 10)) sleep 0.2 click 1; }
run() {  # run NAME: starts the client with the log $work/NAME.log
    log="$work/$1.log"
    LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
    wait_log "first page complete" 30
}

# --- 1. first run: everything comes from the CDN -----------------------------------------------------------
check "launcher page shown" run first
play_now
check "the game link starts the loading window" wait_log "game flow: loading window for http://127.0.0.1:$port/gameheader"
sleep 0.3
shot 01-loading.png
check "the game frame comes from the CDN" wait_log "loading window: Preparing the game (4/4)" 30
check "the file service starts on the configured port" wait_log "bind port $file_port" 20
check "the game window opens on the game frame" wait_log "flash control 170: movie 1 started" 90
check "the player started on the launcher page plays the game" \
    grep -q "game player: handed to the game window" "$log"
check "the launcher's page process has ended under the game" test "$(web_processes "$client_pid" | wc -l)" = 1
check "the game gets its parameters" wait_log "movie command 5 | params port=$file_port&files=" 20
check "the game's files come through the file service" wait_log "movie command 5 | file data/level.txt 41 bytes" 30
check "the picture came from the CDN" grep -q "get file from remote .*pics/tree.png" "$log"
check "both pictures reached the game" test "$(grep -c 'movie command 5 | file pics/.* bytes' "$log")" = 2
sleep 1
shot 02-game.png
quit_game
exit_code=-1
check "the game's quit button ends the program" wait_gone "$client_pid" 15
check "clean exit" test "$exit_code" = 0

# --- 2. second run: the cache serves what the CDN has lost --------------------------------------------------
rm "$site/cdn/pics/tree.png"
check "launcher page shown again" run second
play_now
check "both local files current: the loading window finishes at once" wait_log "bind port $file_port" 30
check "no download of the game frame" test "$(grep -c 'GameFrame.dat' "$work/access.log")" = 1
check "no download of the dictionary" test "$(grep -c 'hashdict.zip' "$work/access.log")" = 1
check "the lost picture still reaches the game" wait_log "movie command 5 | file pics/tree.png 983 bytes" 40
check "it came from the cache" test "$(grep -c 'gets file pics/tree.png' "$log")" = 0
quit_game
exit_code=-1
check "the game's quit button ends the second run" wait_gone "$client_pid" 15
check "clean exit of the second run" test "$exit_code" = 0

# --- 3. a CDN that fails: the status names the address; the close button starts the program afresh ------
mv "$site/cdn/hashkey.txt" "$site/cdn/hashkey.gone"
check "launcher page shown a third time" run third
play_now
check "the failed address is shown" wait_log "loading window: Could not load:http://127.0.0.1:$port/cdn/hashkey.txt" 30
sleep 0.5
shot 03-loading-failed.png
check "the loading window does not go on" bash -c "sleep 2; ! grep -q 'bind port' '$log'"
# The loading window (480x160) lies centred; its close button at (440, 14).
xdotool mousemove $(((1280 - 480) / 2 + 452)) $(((1024 - 160) / 2 + 26)) sleep 0.2 click 1
exit_code=-1
check "the close button ends this copy" wait_gone "$client_pid" 15
check "and starts a new one" wait_log_count "front end: launcher window" 2 20
check "the failed copy's player ended without a game" grep -q "game player: no game follows" "$log"
pkill -f "$client" 2>/dev/null || true

say "screenshots in $shots"
finish
