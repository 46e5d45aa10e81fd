#!/usr/bin/env bash
# The grid's clipboard exchange with other programs on the real Qt backend: runs the test
# program db_grid_eh_x11_clipboard_test on an Xvfb display of its own under openbox, where
# xclip and xdotool act as another program and as the user.
# Usage: x11_clipboard_check.sh <test program> [screenshot dir]
# Exits 77 (skipped) when Xvfb, openbox, xclip or xdotool is missing.
set -uo pipefail

program=$(realpath "$1")
shots=${2:-${VORLIX_SHOTS_DIR:-}}
for tool in Xvfb openbox xclip xdotool; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

xvfb="" manager=""
stop() {  # pid: TERM, then KILL if it does not go
  [ -n "$1" ] || return 0
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq 1 20); do kill -0 "$1" 2> /dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2> /dev/null || true
}
trap 'stop "$manager"; stop "$xvfb"' EXIT

n=70
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
export DISPLAY=":$n"
openbox > /dev/null 2>&1 &
manager=$!
sleep 0.5

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  export VORLIX_SHOTS_DIR="$shots"
fi
QT_QPA_PLATFORM=xcb "$program"
