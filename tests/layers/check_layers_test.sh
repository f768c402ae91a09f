#!/usr/bin/env bash
# The layer check on small trees: it passes a tree that follows the table and names each include that
# does not. Usage: check_layers_test.sh REPO_ROOT
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with the repository's own table and one file per unit that includes only what it may.
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts" "$work/tree/src/base" "$work/tree/src/platform/sys" "$work/tree/src/platform/ui" \
        "$work/tree/src/config" "$work/tree/src/skin/ui" "$work/tree/src/windows/ui" "$work/tree/src/app/ui" \
        "$work/tree/tools"
    cp "$repo/scripts/layers.txt" "$work/tree/scripts/"
    printf '#include <string>\n' > "$work/tree/src/base/Log.h"
    printf '#include "base/Log.h"\n' > "$work/tree/src/platform/sys/KeyStore.h"
    printf '#include <gtk/gtk.h>\n#include "platform/sys/KeyStore.h"\n' > "$work/tree/src/platform/ui/Control.h"
    printf '#include "platform/sys/KeyStore.h"\n' > "$work/tree/src/config/Settings.h"
    printf '#include "base/Log.h"\n' > "$work/tree/src/skin/ButtonLogic.h"
    printf '#include "platform/ui/Control.h"\n#include "skin/ButtonLogic.h"\n' > "$work/tree/src/skin/ui/SkinButton.h"
    printf '#include "config/Settings.h"\n#include "skin/ButtonLogic.h"\n' > "$work/tree/src/windows/Logic.h"
    printf '#include "skin/ui/SkinButton.h"\n#include "windows/Logic.h"\n' > "$work/tree/src/windows/ui/Window.h"
    printf '#include "windows/Logic.h"\n' > "$work/tree/src/app/Startup.h"
    printf '#include "windows/ui/Window.h"\n#include "app/Startup.h"\n' > "$work/tree/src/app/ui/LauncherApp.h"
    printf '#include "app/ui/LauncherApp.h"\n' > "$work/tree/src/Main.cpp"
    printf '#include "config/Settings.h"\n#include "Local.h"\n' > "$work/tree/tools/Tool.cpp"
}

# expect NAME EXIT_CODE [TEXT...]: runs the check on the tree; each TEXT must be in its output.
expect() {
    local name="$1" code="$2"
    shift 2
    local out status=0
    out="$(python3 "$repo/scripts/check_layers.py" "$work/tree" 2>&1)" || status=$?
    if [ "$status" -ne "$code" ]; then
        echo "FAIL $name: exit $status, expected $code"$'\n'"$out"
        failures=$((failures + 1))
        return
    fi
    for text in "$@"; do
        if ! grep -qF -- "$text" <<<"$out"; then
            echo "FAIL $name: no \"$text\" in"$'\n'"$out"
            failures=$((failures + 1))
        fi
    done
    echo "ok   $name"
}

make_tree
expect "a tree that follows the table" 0

make_tree
printf '#include "app/Startup.h"\n' >> "$work/tree/src/config/Settings.h"
expect "config includes the folder above it" 1 'src/config/Settings.h:2: config/ may not include "app/Startup.h"'

make_tree
printf '#include "skin/ButtonLogic.h"\n' >> "$work/tree/src/base/Log.h"
expect "base includes one of ours" 1 'src/base/Log.h:2: base/ may not include "skin/ButtonLogic.h"'

make_tree
printf '#include "windows/ui/Window.h"\n' >> "$work/tree/src/windows/Logic.h"
printf '#include "platform/ui/Control.h"\n' >> "$work/tree/src/skin/ButtonLogic.h"
expect "a core folder includes a window part" 1 \
    'src/windows/Logic.h:3: windows/ may not include "windows/ui/Window.h"' \
    'src/skin/ButtonLogic.h:2: skin/ may not include "platform/ui/Control.h"'

make_tree
printf '#include "platform/ui/Control.h"\n' >> "$work/tree/src/platform/sys/KeyStore.h"
expect "the system part of platform includes its window part" 1 \
    'src/platform/sys/KeyStore.h:2: platform/sys/ may not include "platform/ui/Control.h"'

make_tree
printf '#include <gtk/gtk.h>\n' >> "$work/tree/src/skin/ui/SkinButton.h"
printf '#  include <X11/Xlib.h>\n' >> "$work/tree/src/windows/Logic.h"
printf '#include <webkit2/webkit2.h>\n' >> "$work/tree/src/app/ui/LauncherApp.h"
printf '#include <glib.h>\n' >> "$work/tree/src/config/Settings.h"
expect "the window toolkit outside platform" 1 \
    'src/skin/ui/SkinButton.h:3: skin/ui/ includes the window toolkit <gtk/gtk.h>' \
    'src/windows/Logic.h:3: windows/ includes the window toolkit <X11/Xlib.h>' \
    'src/app/ui/LauncherApp.h:3: app/ui/ includes the window toolkit <webkit2/webkit2.h>' \
    'src/config/Settings.h:2: config/ includes the window toolkit <glib.h>'

make_tree
printf '#include <cairo.h>\n' >> "$work/tree/src/skin/ui/SkinButton.h"
printf '#include <pango/pangocairo.h>\n' >> "$work/tree/src/windows/Logic.h"
expect "drawing with cairo or pango outside platform" 1 \
    'src/skin/ui/SkinButton.h:3: skin/ui/ includes the window toolkit <cairo.h>' \
    'src/windows/Logic.h:3: windows/ includes the window toolkit <pango/pangocairo.h>'

make_tree
printf '#include "skin/ui/SkinButton.h"\n' >> "$work/tree/tools/Tool.cpp"
expect "the tool includes a window folder" 1 'tools/Tool.cpp:3: tools/ may not include "skin/ui/SkinButton.h"'

# Quoted names are found beside the including file before the include path, as the compiler finds them.
make_tree
mkdir -p "$work/tree/src/embed/ui"
printf '#include "base/Log.h"\n' > "$work/tree/src/embed/ui/FlashView.h"
printf '#include "ui/FlashView.h"\n' > "$work/tree/src/embed/Bridge.h"
printf '#include "../windows/ui/GameMovieBridge.h"\n' >> "$work/tree/src/config/Settings.h"
printf '#include "base/Log.h"\n' > "$work/tree/src/windows/ui/GameMovieBridge.h"
printf '#include "../src/skin/ui/SkinButton.h"\n' >> "$work/tree/tools/Tool.cpp"
expect "a window header named from beside the file" 1 \
    'src/embed/Bridge.h:1: embed/ may not include "ui/FlashView.h", that is src/embed/ui/FlashView.h, (embed/ui/ is not below it)' \
    'src/config/Settings.h:2: config/ may not include "../windows/ui/GameMovieBridge.h", that is src/windows/ui/GameMovieBridge.h, (windows/ui/ is not below it)' \
    'tools/Tool.cpp:3: tools/ may not include "../src/skin/ui/SkinButton.h", that is src/skin/ui/SkinButton.h, (skin/ui/ is not below it)'

make_tree
mkdir -p "$work/tree/src/extra"
printf '#include "base/Log.h"\n' > "$work/tree/src/extra/New.h"
expect "a folder the table does not know" 1 'src/extra/New.h: belongs to no unit of the layer table'

[ "$failures" -eq 0 ]
