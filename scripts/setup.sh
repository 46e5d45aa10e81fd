#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when they are
# missing (qt6-translations-l10n gives Qt's file dialogs their Chinese texts; libxkbcommon-dev is
# what Qt's CMake package looks for beside its own, and without it every configure says it
# could not find XKB; libreoffice-writer-nogui reads the grid's RTF in a test; sqlite3, bzip2 and xz-utils
# are benchmark peers, run once by CI's smoke runs; Xvfb, openbox, xdotool and xprop run the
# program under a window manager in a test (xfwm4 a second manager for the dialogs); libxcb1-dev lets the backend ask the server
# whether a window manager keeps window states; xclip is another program pasting from and
# into the clipboard in the grid's clipboard check and benchmark).
# Idempotent and non-interactive; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  libicu-dev zlib1g-dev libbz2-dev libcrypto++-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  qt6-base-dev libxkbcommon-dev qt6-translations-l10n qt6-webengine-dev fonts-wqy-microhei fonts-dejavu-core
  time python3 strace
  libgif-dev gifsicle imagemagick
  libreoffice-writer-nogui sqlite3 bzip2 xz-utils
  xvfb openbox xfwm4 dbus-daemon xdotool x11-utils libxcb1-dev xclip
)

# One question to the package database for the whole list: run.sh asks at every start, and a
# question per package cost seconds on a busy machine. A package it does not know at all is
# left out of its answer (and it then exits non-zero), so it counts as missing.
declare -A installed=()
while read -r p; do
  installed["$p"]=1
done < <(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null | sed -n 's/^install ok installed //p' || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
