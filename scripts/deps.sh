#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need. Idempotent: packages that are
# already present are not asked for again, so a prepared machine spends no time here.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format python3
  zlib1g-dev libminizip-dev libsimpleini-dev libtinyxml2-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nginx-light curl clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev xvfb xauth xdotool imagemagick xcompmgr x11-utils
  x11-xserver-utils openbox trayer fonts-dejavu-core fonts-wqy-zenhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "deps: ready"
