#!/usr/bin/env bash
# The program's dialogs on a real desktop, driven with xdotool as a user drives them:
#   1. resting the pointer on a long name the file dialog cuts shows the whole name in a tip
#      (names of a series that differ only at their ends can be told apart); a click on the
#      name with its tip up selects it, so one click and Return take the file;
#   2. a path typed quickly into the file dialog's name box, while the machine is busy,
#      arrives whole: the dialog takes the file; so does a path typed into the save dialog
#      over the name it proposes, while its name completer offers names that the typed one
#      begins like: the export makes that file;
#   3. a second program whose rule store the first holds: its rule editor says so, and a key
#      it refuses is told in the program's words under "提示", not in the engine's English
#      under the program's title.
# Screenshots of the tip and of the refusal are kept in the output dir when one is given.
# Every wait is bounded. Usage: desktop_dialogs_test.sh <program> [window manager] [output dir]
# Exits 77 (skipped) when Xvfb, xdotool, xprop, ImageMagick's import or the manager is missing.
set -uo pipefail

program=$(realpath "$1")
wm=${2:-openbox}
for tool in Xvfb xdotool xprop import "$wm"; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
keep=${3:-}
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/vorlix-dialogs.XXXXXX")}
rm -rf "$out/names" "$out/deep" "$out/save" "$out/display"
mkdir -p "$out/app" "$out/names" "$out/deep"
cp "$program" "$out/app/"
# Every export writes its addresses (the duplicate cache would keep the later ones back).
printf '[Export]\nDelDouble=0\n' > "$out/app/vorlix.INI"

xvfb="" manager="" app="" second="" failed="" busy=() bus=""
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq 1 20); do kill -0 "$1" 2> /dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2> /dev/null || true
}
cleanup() {
  for p in "${busy[@]}"; do kill "$p" 2> /dev/null; done
  stop "$second"; stop "$app"; stop "$manager"; stop "$bus"; stop "$xvfb"
  if [ -z "$failed" ] && [ -z "$keep" ]; then rm -rf "$out"; fi
}
trap cleanup EXIT
fail() {
  failed=1
  echo "FAILED ($wm): $*"
  import -window root "$out/failure.png" 2> /dev/null && echo "screenshot: $out/failure.png"
  echo "--- windows shown:"
  for w in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do echo "  $(xdotool getwindowname "$w")"; done
  exit 1
}
await() {  # limit, what, command...
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS >= end)) && fail "no $what within ${limit}s"
    sleep 0.1
  done
}
shown() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
gone() { ! shown "$1"; }
# xdotool's search gives up, saying nothing, when a window it walks past goes meanwhile (a
# tip, a list, a dialog closing): it is asked again, for up to 30 s, while it finds none.
window() {
  local w end=$((SECONDS + 30))
  until w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1) && [ -n "$w" ]; do
    ((SECONDS >= end)) && return 0
    sleep 0.1
  done
  echo "$w"
}
active() { local w; w=$(xdotool getactivewindow 2> /dev/null) && [ -n "$w" ] && xdotool search --onlyvisible --name "$1" 2> /dev/null | grep -qx "$w"; }
# The window named $1 of the program with pid $2, active.
active_of() { local w; w=$(xdotool getactivewindow 2> /dev/null) && [ -n "$w" ] && xdotool search --all --onlyvisible --pid "$2" --name "$1" 2> /dev/null | grep -qx "$w"; }
geometry_of() {
  local shell
  shell=$(xdotool getwindowgeometry --shell "$1" 2> /dev/null) || fail "window '$1' is gone"
  eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=' <<< "$shell")"
}
click_at() {  # window id, x, y
  local X Y WIDTH HEIGHT
  [ -n "$1" ] || fail "no window to click at $2,$3"
  geometry_of "$1"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
windows_of() {  # the program's shown windows (it always has one: a search that found none gave up)
  local n end=$((SECONDS + 30))
  until n=$(xdotool search --onlyvisible --pid "$1" 2> /dev/null | wc -l) && ((n > 0)); do
    ((SECONDS >= end)) && break
    sleep 0.1
  done
  echo "$n"
}
more_windows_than() { (($(windows_of "$1") > $2)); }
press_until_gone() {  # key, window name
  gone "$2" && return 0
  xdotool key "$1"
  sleep 1
  gone "$2"
}

long=$(printf '很长的名字%.0s' $(seq 1 14))
for end in 一 二 三; do echo "a@b.c" > "$out/names/${long}地址列表${end}.txt"; done
deep="$out/deep/$(printf 'folder-%02d/' $(seq 1 12))"
mkdir -p "$deep"
echo "typed@b.c" > "$deep/typed-list-with-a-long-name.txt"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$out/display" 2> "$out/xvfb.log" &
xvfb=$!
await 60 "virtual display" test -s "$out/display"
export DISPLAY=":$(head -1 "$out/display")"
# xfwm4 reads its settings over a session bus, and without one it gives up. The bus is a
# daemon of the test's own, ended with it: one left behind (as a session runner killed
# before its manager leaves it) keeps its inotify watches, and enough of them starve the
# next programs of the machine.
if [ "$wm" = xfwm4 ]; then
  command -v dbus-daemon > /dev/null || { echo "skipped: dbus-daemon is not installed"; exit 77; }
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$out/bus.address" 4> "$out/bus.pid" ||
    fail "no session bus"
  bus=$(head -1 "$out/bus.pid")
fi
start_manager() {
  if [ "$wm" = xfwm4 ]; then
    # Without the accessibility bridge: nothing needs it, and it would start a bus of its own.
    # Without its compositor: on a display without a graphics card its start through the
    # software renderer once held the server grabbed for good, and every client waited.
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$out/bus.address") NO_AT_BRIDGE=1 "$wm" --compositor=off >> "$out/wm.log" 2>&1 &
  else
    "$wm" >> "$out/wm.log" 2>&1 &
  fi
  manager=$!
}
manager_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "$check"
}
# With several displays starting and ending beside it, a manager started as its display
# announced itself has failed to open it (and the display answered a moment later): a
# manager that has ended before it is up is started again.
manager_starts=1
manager_up_or_again() {
  manager_ready && return 0
  if ! kill -0 "$manager" 2> /dev/null; then
    ((++manager_starts > 5)) && fail "the window manager ended $((manager_starts - 1)) times before it was up: $(tail -3 "$out/wm.log")"
    start_manager
  fi
  return 1
}
start_manager
await 60 "window manager" manager_up_or_again

main='^Vorlix V'
# Started in the folder of long names: the file dialog opens there.
(cd "$out/names" && exec "$out/app/vorlix") > "$out/vorlix.log" 2>&1 &
app=$!
await 60 "main window" shown "$main"
await 60 "main window active" active "$main"

# ---- 1. The whole name of a cut one ----
click_at "$(window "$main")" 496 61  # 增加
await 60 "file dialog" shown '^打开$'
await 60 "file dialog active" active '^打开$'
d=$(window '^打开$')
# The dialog widens itself for the long names, up to nine tenths of the screen: still cut.
wide() { local X Y WIDTH HEIGHT; geometry_of "$d"; ((WIDTH > 900)); }
await 60 "file dialog widened for the long names" wide
before=$(windows_of "$app")
geometry_of "$d"
# The second row's name, in its cut middle.
row_y=$((Y + 111))
xdotool mousemove $((X + 250)) $row_y
sleep 0.2
xdotool mousemove $((X + 252)) $row_y
await 30 "tip of the cut name" more_windows_than "$app" "$before"
tip=""
for w in $(xdotool search --onlyvisible --pid "$app" 2> /dev/null); do
  [ "$w" = "$d" ] || [ "$w" = "$(window "$main")" ] && continue
  tip=$w
done
[ -n "$tip" ] || fail "no tip window found"
import -window root "$out/tip-$wm.png"
# The tip lies over the name's row and is wider than the cut name's column.
tip_geometry() { local X Y WIDTH HEIGHT; geometry_of "$tip"; echo "$X $Y $WIDTH $HEIGHT"; }
read -r tx ty tw th < <(tip_geometry)
((ty <= row_y && ty + th >= row_y)) || fail "the tip ($tx,$ty ${tw}x$th) is not over the name's row at $row_y"
((tw > 700)) || fail "the tip is ${tw} wide: not the whole name"
# Still there while the pointer rests (it went at once as it mapped under the pointer).
sleep 1
more_windows_than "$app" "$before" || fail "the tip went while the pointer rested on the name"
# The pointer leaving the name takes it away.
xdotool mousemove $((X + 250)) $((Y + 400))
fewer() { ! more_windows_than "$app" "$before"; }
await 30 "tip gone when the pointer left the name" fewer
# A click on the name while its tip is up selects the name (the tip took it): one click and
# Return take the file.
xdotool mousemove $((X + 250)) $row_y
sleep 0.2
xdotool mousemove $((X + 252)) $row_y
await 30 "tip of the cut name again" more_windows_than "$app" "$before"
xdotool click 1
await 30 "tip gone on the click" fewer
xdotool key Return
await 30 "file dialog closed by one click on a name under its tip and Return" gone '^打开$'
await 60 "main window active after the file dialog" active "$main"
click_at "$(window "$main")" 496 61  # 增加
await 60 "file dialog again" shown '^打开$'
d=$(window '^打开$')
await 60 "file dialog widened again" wide

# ---- 2. A long path typed quickly on a busy machine ----
busy=()
for _ in $(seq 1 "$(nproc)"); do (while :; do :; done) & busy+=($!); done
await 60 "file dialog active for typing" active '^打开$'
xdotool type --delay 5 "$deep/typed-list-with-a-long-name.txt"
xdotool key Return
taken() { gone '^打开$'; }
await 60 "file dialog closed by the typed path" taken

# ---- 2b. Paths typed quickly into the save dialog, on a busy machine ----
# Each in a folder of its own beside one its name begins with, and each a beginning of a
# name its folder holds: the name completer offers names while the keys arrive and when
# Return comes. The first key replaces the proposed name, Return takes the typed name, and
# the export makes that file.
await 60 "main window active after the typed path" active "$main"
click_at "$(window "$main")" 496 221  # 导出
for round in 1 2 3 4 5; do
  folder="$out/save/r$round"
  mkdir -p "$folder" "$folder-old"
  echo "old@b.c" > "$folder/x-list-old.txt"
  await 60 "export dialog active" active '^导出邮址$'
  xdotool key Return
  await 60 "save dialog active" active '^选择导出文件$'
  xdotool type --delay 1 "$folder/x-list"
  xdotool key Return
  await 60 "save dialog closed by Return" gone '^选择导出文件$'
  await 120 "completion box of the export" active '^提示$'
  [ -s "$folder/x-list.txt" ] ||
    fail "the export to the typed $folder/x-list made $(find "$out/save" "$out/names" "$out/app" -newer "$folder/x-list-old.txt" -name '*.txt' | head -3)"
  xdotool key Return
done
await 60 "export dialog active after the exports" active '^导出邮址$'
xdotool key Escape
await 60 "export dialog closed" gone '^导出邮址$'
for p in "${busy[@]}"; do kill "$p" 2> /dev/null; done
wait "${busy[@]}" 2> /dev/null
busy=()

# ---- 3. A second program while the first holds the rule store ----
open_rule_editor() {  # pid: 导出, 设置过滤规则, the name white list's rule button
  local pid=$1 m
  m=$(xdotool search --all --onlyvisible --pid "$pid" --name "$main" | head -1)
  await 60 "main window active" active_of "$main" "$pid"
  click_at "$m" 496 221
  await 60 "export dialog" active_of '^导出邮址$' "$pid"
  click_at "$(xdotool search --all --onlyvisible --pid "$pid" --name '^导出邮址$' | head -1)" 135 168
  await 60 "filter settings" active_of '^设置过滤规则$' "$pid"
  click_at "$(xdotool search --all --onlyvisible --pid "$pid" --name '^设置过滤规则$' | head -1)" 112 58
}
open_rule_editor "$app"
await 60 "the first program's rule editor" active_of '^设置---名称白名单$' "$app"
(cd "$out/names" && exec "$out/app/vorlix") > "$out/second.log" 2>&1 &
second=$!
await 60 "second main window" more_windows_than "$second" 0
open_rule_editor "$second"
await 60 "the held store's notice" active_of '^提示$' "$second"
xdotool key Return
await 60 "the second program's read-only rule editor" active_of '^设置---名称白名单 \(只读\)$' "$second"
editor=$(xdotool search --all --onlyvisible --pid "$second" --name '^设置---名称白名单' | head -1)
click_at "$editor" 100 100  # into the grid
xdotool key x
refusal() { active_of '^提示$' "$second" || active_of '^Vorlix$' "$second" || active_of '^错误$' "$second"; }
await 60 "the refused key's box" refusal
import -window root "$out/refusal-$wm.png"
active_of '^提示$' "$second" || fail "the refused key's box is captioned $(xdotool getwindowname "$(xdotool getactivewindow)"), not 提示"
xdotool key Return
await 60 "the refusal answered" active_of '^设置---名称白名单' "$second"
echo "passed under $wm"
