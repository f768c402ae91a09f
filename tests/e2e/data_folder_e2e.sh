#!/usr/bin/env bash
# A client installed where its player cannot write (a read-only mount, as an operator's package in /opt
# or a shared folder gives it): the game is prepared and played with its data in the XDG data folder and
# the update is refused; with the XDG data folder unwritable too, start-up names the folders in a message
# box before any window; a data folder that is full or turns read-only during the downloads shows the
# local file in the loading window's status line, never the address of the good download.
# Read-only folders are bind mounts in a mount namespace of the test's own (root ignores permission bits,
# a read-only mount stops it too); where no namespace can be made the test is skipped (exit 77).
# Usage: data_folder_e2e.sh LAUNCHER LAUNCHER_TOOL DEMO_MOVIE OUTPUT_DIR
set -euo pipefail

if [ -z "${DATA_FOLDER_E2E_NAMESPACE:-}" ]; then
    if ! reason="$(unshare -m --propagation private true 2>&1)"; then
        echo "e2e: SKIP - no mount namespace can be made here: ${reason:-unshare -m failed}"
        exit 77
    fi
    DATA_FOLDER_E2E_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

launcher_bin="$1"
tool_bin="$2"
movie="$3"
shots="$4"
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$(dirname "$0")/e2e_lib.sh"

mounted=()
read_only() {  # read_only DIR: DIR becomes a read-only bind mount of itself
    mount --bind "$1" "$1"
    mount -o remount,bind,ro "$1"
    mounted=("$1" "${mounted[@]}")
}
unmount_all() {
    local dir
    for dir in "${mounted[@]}"; do
        umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true
    done
    mounted=()
}
trap 'unmount_all; cleanup' EXIT

start_desktop
deploy_demo "$launcher_bin" "$tool_bin" "$movie" "$(dirname "$0")/../../demo/game/resources"

# An update server that offers a newer signed-looking build: the client must not even download it.
"$tool_bin" keygen --out "$work/keys" >/dev/null
cp "$work/keys/update.pub" "$pkg/config/update.pub"
sed -i "/^\[global\]/a server=127.0.0.1\nport=$port\nversionUrl=/version.txt\nexeUrl=/Launcher_new" "$pkg/config/cg.txt"
printf '9.9' >"$site/version.txt"
printf 'new build' >"$site/Launcher_new"
"$tool_bin" pack --exe "$launcher_bin" --config "$pkg" --out "$client" >/dev/null
read_only "$work/bin"

data="$XDG_DATA_HOME/DemoGame/demo_data"  # initname and spid of the demo package
quit_game() { xdotool mousemove $((674 * 16 / 10)) $((30 + 261 * 16 / 10)) sleep 0.2 click 1; }
run() {  # run NAME: starts the client with the log $work/NAME.log
    log="$work/$1.log"
    LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
    client_pid=$!
    pids+=("$client_pid")
}
stop_client() {
    kill "$client_pid" 2>/dev/null || true
    wait_gone "$client_pid" 10 || kill -9 "$client_pid" 2>/dev/null || true
}

# --- 1. the program's folder is read-only: the data lives in the XDG folder and the game plays ----------
check "the program's folder cannot be written" bash -c "! touch '$work/bin/probe' 2>/dev/null"
run first
check "launcher page shown" wait_log "first page complete" 30
check "the data directory moves to the XDG data folder, logged once with the reason" test \
    "$(grep -c "data directory: using $data/, as $work/bin/demo_data/ cannot be written: 30 Read-only file system" "$log")" = 1
play_now
check "the game frame and the dictionary are kept there" wait_log "bind port $file_port" 40
check "the game window opens on the game frame" wait_log "flash control 170: movie 1 started" 90
check "the game's files come through the file service" wait_log "movie command 5 | file data/level.txt 41 bytes" 30
check "GameFrame.dat in the XDG data folder" test -s "$data/GameFrame.dat"
check "hashdict.txt in the XDG data folder" test -s "$data/hashdict.txt"
check "the resource cache in the XDG data folder" test -s "$data/data/level.txt"
check "the update is refused with its reason" \
    grep -q "update: server has 9.9, this is 1.0, but the program's folder $work/bin/ cannot be written: not updating: 30 Read-only file system" "$log"
check "the new build was never downloaded" bash -c "! grep -q Launcher_new '$work/access.log'"
sleep 1
shot 01-game.png
quit_game
exit_code=-1
check "the game's quit button ends the program" wait_gone "$client_pid" 15
check "clean exit" test "$exit_code" = 0
check "the program's folder holds only the program" test "$(ls -A "$work/bin")" = Launcher
check "no complaint about update leftovers that are not there" bash -c "! grep -q 'update leftover' '$log'"

# --- 2. the XDG data folder cannot be written either: a message box names both, before any window ------
mkdir -p "$work/data-ro"
read_only "$work/data-ro"
log="$work/second.log"
XDG_DATA_HOME="$work/data-ro" LAUNCHER_LOG="$log" "$client" >"$log.out" 2>&1 &
client_pid=$!
pids+=("$client_pid")
xdotool search --sync --onlyvisible --name '^启动失败$' >/dev/null 2>&1 || true
sleep 0.5
shot 02-no-data-folder.png
check "start-up failure shown in a box" test "$(xdotool search --onlyvisible --name '^启动失败$' | wc -l)" -ge 1
check "the box names both folders with the system's reason" grep -qF \
    "message box: The game's data folder cannot be written:\x0A$work/bin/demo_data/: Read-only file system\x0A$work/data-ro/DemoGame/demo_data/: Read-only file system / 启动失败" "$log"
check "no window of the client before the box" bash -c "! grep -q 'front end' '$log'"
xdotool key Return
exit_code=-1
check "the box ends the program" wait_gone "$client_pid" 10
check "failure exit code" test "$exit_code" = 1

# --- 3. the data folder is full, or turns read-only, while the loading window downloads ---------------
# A small file system in the data folder's place, filled (or made read-only) after start-up has chosen it.
for spoil in full read-only; do
    mkdir -p "$data"
    mount -t tmpfs -o size=256k tmpfs "$data"
    mounted=("$data" "${mounted[@]}")
    run "$spoil"
    check "$spoil: launcher page shown" wait_log "first page complete" 30
    check "$spoil: the data directory is the XDG one" grep -q "data directory: $data/$" "$log"
    if [ "$spoil" = full ]; then
        dd if=/dev/zero of="$data/filler" bs=4k >/dev/null 2>&1 || true
        reason="No space left on device"
    else
        mount -o remount,ro "$data"
        reason="Read-only file system"
    fi
    play_now
    check "$spoil: the status line names the local file" \
        wait_log "loading window: Could not load:$data/\(GameFrame.dat\|hashdict.txt\)$" 30
    sleep 0.5
    shot "03-$spoil.png"
    check "$spoil: the log has the system's reason" grep -q "cannot write $data/.*$reason" "$log"
    check "$spoil: no address of a good download is blamed" bash -c "! grep -q 'Could not load:http' '$log'"
    check "$spoil: the loading window does not go on" bash -c "sleep 1; ! grep -q 'bind port' '$log'"
    stop_client
    umount "$data"
    mounted=("${mounted[@]:1}")
done

say "screenshots in $shots"
finish
