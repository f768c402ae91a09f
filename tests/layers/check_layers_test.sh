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
        "$work/tree/src/config" "$work/tree/src/skin" "$work/tree/src/windows" "$work/tree/src/app" "$work/tree/tools"
    cp "$repo/scripts/layers.txt" "$work/tree/scripts/"
    printf '#include <string>\n' > "$work/tree/src/base/Log.h"
    printf '#include "base/Log.h"\n' > "$work/tree/src/platform/sys/KeyStore.h"
    printf '#include <gtk/gtk.h>\n#include "platform/sys/KeyStore.h"\n' > "$work/tree/src/platform/ui/Control.h"
    printf '#include "platform/sys/KeyStore.h"\n' > "$work/tree/src/config/Settings.h"
    printf '#include "platform/ui/Control.h"\n' > "$work/tree/src/skin/SkinButton.h"
    printf '#include "config/Settings.h"\n#include "skin/SkinButton.h"\n' > "$work/tree/src/windows/Logic.h"
    printf '#include "windows/Logic.h"\n' > "$work/tree/src/app/LauncherApp.h"
    printf '#include "app/LauncherApp.h"\n' > "$work/tree/src/Main.cpp"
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
printf '#include "app/LauncherApp.h"\n' >> "$work/tree/src/config/Settings.h"
expect "config includes the folder above it" 1 'src/config/Settings.h:2: config/ may not include "app/LauncherApp.h"'

make_tree
printf '#include "skin/SkinButton.h"\n' >> "$work/tree/src/base/Log.h"
expect "base includes one of ours" 1 'src/base/Log.h:2: base/ may not include "skin/SkinButton.h"'

make_tree
printf '#include "platform/ui/Control.h"\n' >> "$work/tree/src/platform/sys/KeyStore.h"
expect "the system part of platform includes its window part" 1 \
    'src/platform/sys/KeyStore.h:2: platform/sys/ may not include "platform/ui/Control.h"'

make_tree
printf '#include <gtk/gtk.h>\n' >> "$work/tree/src/skin/SkinButton.h"
printf '#  include <X11/Xlib.h>\n' >> "$work/tree/src/windows/Logic.h"
printf '#include <webkit2/webkit2.h>\n' >> "$work/tree/src/app/LauncherApp.h"
printf '#include <glib.h>\n' >> "$work/tree/src/config/Settings.h"
expect "the window toolkit outside platform" 1 \
    'src/skin/SkinButton.h:2: skin/ includes the window toolkit <gtk/gtk.h>' \
    'src/windows/Logic.h:3: windows/ includes the window toolkit <X11/Xlib.h>' \
    'src/app/LauncherApp.h:2: app/ includes the window toolkit <webkit2/webkit2.h>' \
    'src/config/Settings.h:2: config/ includes the window toolkit <glib.h>'

make_tree
printf '#include <cairo.h>\n' >> "$work/tree/src/skin/SkinButton.h"
printf '#include <pango/pangocairo.h>\n' >> "$work/tree/src/windows/Logic.h"
expect "drawing with cairo or pango outside platform" 1 \
    'src/skin/SkinButton.h:2: skin/ includes the window toolkit <cairo.h>' \
    'src/windows/Logic.h:3: windows/ includes the window toolkit <pango/pangocairo.h>'

make_tree
printf '#include "skin/SkinButton.h"\n' >> "$work/tree/tools/Tool.cpp"
expect "the tool includes a window folder" 1 'tools/Tool.cpp:3: tools/ may not include "skin/SkinButton.h"'

make_tree
mkdir -p "$work/tree/src/extra"
printf '#include "base/Log.h"\n' > "$work/tree/src/extra/New.h"
expect "a folder the table does not know" 1 'src/extra/New.h: belongs to no unit of the layer table'

[ "$failures" -eq 0 ]
