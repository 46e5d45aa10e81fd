#!/usr/bin/env bash
# Drives the real program on a virtual display as a user would, and keeps screenshots:
#   1. one 2,000,000-line list in the file list; 导出 opens the export dialog;
#   2. a click on the main window below the dialog and Return must not open a second export
#      dialog: the main window is disabled while the dialog is modal, the click brings the
#      dialog back and Return presses its default button 导出, which asks for the file;
#   3. a file name typed into the save dialog, then screenshots every half second while the
#      export runs: the progress window's counter must advance.
# Needs Xvfb, xdotool and ImageMagick's import (scripts/setup.sh installs them); a manual
# check, not part of the test suite (desktop_wm_test.sh is). Usage:
#   app/tests/desktop_road.sh [build dir] [output dir]
# It prints the number of export dialogs seen after step 2 and leaves the screenshots
# (shot-*.png) in the output dir.
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-/tmp/vorlix-desktop-road}")
rm -rf "$out" && mkdir -p "$out/app"
cp "$build/app/vorlix" "$out/app/"  # the program keeps its settings, logs and history beside itself

awk 'BEGIN { for (i = 0; i < 2000000; ++i) printf "user%07d@example%d.com\n", i, i % 97 }' > "$out/list.txt"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
"$out/app/vorlix" > "$out/vorlix.log" 2>&1 &
app=$!

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
click_in() {  # window, x, y (window coordinates)
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
shot() { import -window root "$out/$1.png"; }

main=$(window '^Vorlix V')
sleep 1
# The client area starts 4 pixels in and 23 down; 添加 and 导出 sit on its right.
click_in "$main" 496 61
sleep 2
xdotool type --delay 20 "$out/list.txt"
xdotool key Return
sleep 2
shot shot-0-list
click_in "$main" 496 221
sleep 1
window '^导出邮址$' > /dev/null
click_in "$main" 40 380     # on the main window, below the dialog
xdotool key Return
sleep 1
shot shot-1-after-click
echo "export dialogs: $(xdotool search --onlyvisible --name '^导出邮址$' | wc -l)"

sleep 1
xdotool type --delay 20 "$out/result.txt"
xdotool key Return
for i in $(seq 1 12); do
  sleep 0.5
  shot "shot-2-export-$i"
done
echo "screenshots in $out"
