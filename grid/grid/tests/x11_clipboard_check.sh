#!/usr/bin/env bash
# The grid's clipboard exchange with other programs on the real Qt backend: runs the test
# program db_grid_eh_x11_clipboard_test on an Xvfb display of its own under openbox, where
# xclip and xdotool act as another program and as the user.
# Usage: x11_clipboard_check.sh <test program> [screenshot dir]
# Exits 77 (skipped) when Xvfb, openbox, xclip, xdotool or xprop is missing.
set -uo pipefail

program=$(realpath "$1")
shots=${2:-${VORLIX_SHOTS_DIR:-}}
for tool in Xvfb openbox xclip xdotool xprop; do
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

# A display of our own: the server picks a free number and tells it.
display=$(mktemp "${TMPDIR:-/tmp}/vorlix-x11-clipboard.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$display" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 400); do [ -s "$display" ] && break; sleep 0.05; done
[ -s "$display" ] || { echo "no virtual display"; rm -f "$display"; exit 1; }
export DISPLAY=":$(head -1 "$display")"
rm -f "$display"
openbox > /dev/null 2>&1 &
manager=$!
# The manager is up once its check window names itself, as the root window names it; a
# loaded machine takes seconds for that.
manager_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "$check"
}
for _ in $(seq 1 600); do manager_ready && break; kill -0 "$manager" 2> /dev/null || break; sleep 0.1; done
manager_ready || { echo "the window manager did not start"; exit 1; }

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  export VORLIX_SHOTS_DIR="$shots"
fi
QT_QPA_PLATFORM=xcb "$program"
