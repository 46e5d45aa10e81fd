#!/usr/bin/env bash
# Runs qt_x11_activation_test on an Xvfb display of its own: first with no window manager,
# then under xfwm4 (when it is installed), whose focus changes the program's requests
# must win against as a user's would.
# Usage: x11_activation_check.sh <test program>
# Exits 77 (skipped) when Xvfb or xprop is missing.
set -uo pipefail

program=$(realpath "$1")
for tool in Xvfb xprop; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

out=$(mktemp -d "${TMPDIR:-/tmp}/vorlix-activation.XXXXXX")
xvfb="" manager="" bus=""
stop() {  # pid: TERM, then KILL if it does not go
  [ -n "$1" ] || return 0
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq 1 20); do kill -0 "$1" 2> /dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2> /dev/null || true
}
trap 'stop "$manager"; stop "$bus"; stop "$xvfb"; rm -rf "$out"' EXIT

# A display of our own: the server picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$out/display" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 600); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "no virtual display"; exit 1; }
export DISPLAY=":$(head -1 "$out/display")"

echo "--- without a window manager"
QT_QPA_PLATFORM=xcb "$program" || exit 1

command -v xfwm4 > /dev/null && command -v dbus-daemon > /dev/null || { echo "xfwm4 not installed: checked without a manager only"; exit 0; }
# xfwm4 reads its settings over a session bus: a daemon of this check's own, ended with it.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$out/bus.address" 4> "$out/bus.pid" || { echo "no session bus"; exit 1; }
bus=$(head -1 "$out/bus.pid")
manager_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "$check"
}
# A manager that ended before it was up (the display still settling) is started again.
for attempt in 1 2 3 4 5; do
  # Without its compositor: on a display without a graphics card its start through the
  # software renderer once held the server grabbed for good, and every client waited.
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$out/bus.address") NO_AT_BRIDGE=1 xfwm4 --compositor=off > "$out/wm.log" 2>&1 &
  manager=$!
  for _ in $(seq 1 600); do manager_ready && break; kill -0 "$manager" 2> /dev/null || break; sleep 0.1; done
  manager_ready && break
done
manager_ready || { echo "xfwm4 did not start: $(tail -3 "$out/wm.log")"; exit 1; }
echo "--- under xfwm4"
QT_QPA_PLATFORM=xcb "$program"
