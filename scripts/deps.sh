#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need. Idempotent: packages that are
# already present are not asked for again, so a prepared machine spends no time here.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-format python3
  zlib1g-dev libdeflate-dev libminizip-dev libsimpleini-dev libexpat1-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nginx-light curl clang libclang-rt-14-dev wabt
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libx11-dev haxe nodejs xvfb xauth xdotool imagemagick xcompmgr x11-utils
  x11-xserver-utils openbox trayer fonts-dejavu-core fonts-wqy-zenhei
  mutter kwin-wayland xwayland dbus python3-dbus python3-gi gir1.2-gtk-3.0 gir1.2-webkit2-4.1
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Flash player of the Flash control: Ruffle's web build, pinned, compiled into the Launcher executable.
ruffle_version="$(sed -n 's/.*"@ruffle-rs\/ruffle": *"\([^"]*\)".*/\1/p' third_party/ruffle/package.json)"
installed="third_party/ruffle/node_modules/@ruffle-rs/ruffle/package.json"
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi
if ! grep -q "\"version\": *\"$ruffle_version\"" "$installed" 2>/dev/null; then
  echo "deps: installing Ruffle $ruffle_version"
  (cd third_party/ruffle && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
fi
echo "deps: ready"
