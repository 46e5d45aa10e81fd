#!/usr/bin/env bash
# The real program under a window manager on a virtual display, driven with xdotool as a
# user drives it:
#   0. a drag on our caption moves the main window (the manager's move), which minimises
#      and comes back; the caption's buttons maximise, restore and minimise it; the file
#      dialog of 增加 is titled in Chinese ("打开") and sits in a frame of ours, modal to the
#      manager;
#   1. Tab in the main window follows the layout (list, 增加, ..., 导出): one Tab from the
#      list and Space open the file dialog of 增加, five open the export dialog;
#   2. while the export dialog is modal, a click on 增加 of the main window opens nothing;
#   2b. the export dialog, the filter settings and the rule editor are transient for the
#      window that opened each and modal to the manager (_NET_WM_STATE_MODAL);
#   3. a click on the arrow of each combo box of the export dialog drops its list; the rule
#      kind list dropped in the rule editor (through the filter settings) closes when a
#      navigator button is pressed;
#   4. an export of 200,000 lines runs to its completion box, and the file holds them all;
#   5. with a longer list, Cancel answered No lets the export finish; answered Yes, it stops
#      (the progress window goes, no completion box) and the export dialog is live again;
#   7. (work area) with a dock along the bottom reserving its strip (_NET_WM_STRUT_PARTIAL),
#      our maximise button asks the manager (_NET_WM_STATE_MAXIMIZED_VERT/HORZ set) and the
#      window fills the work area, not the screen; our restore clears the state; a combo
#      list dropped just above the dock opens inside the work area;
#   6. the terminal stayed quiet;
#   8. (a second start, with a local page in the web pane) the web pane is one stop of the
#      main window's tab order: Shift+Tab from the list enters the page at its last link,
#      Tab from there goes on through the list to 增加 (Space opens its file dialog), and
#      Shift+Tab from 删除 comes back to the page's last link (Return follows it).
# Every step waits for what it needs to have happened (never for a fixed time), with a bound
# that a machine busy with builds on every core keeps: a hang fails the test, with a
# screenshot.
# Usage: desktop_wm_test.sh <program> [window manager] [output dir]
# Exits 77 (skipped) when Xvfb, xdotool, xprop, ImageMagick's import or the window manager is
# missing.
set -uo pipefail

program=$(realpath "$1")
wm=${2:-openbox}
for tool in Xvfb xdotool xprop import "$wm"; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
keep=${3:-}  # an output dir of the caller's is kept
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/vorlix-wm.XXXXXX")}
mkdir -p "$out/app"
cp "$program" "$out/app/"  # the program keeps its settings, logs and history beside itself

xvfb="" manager="" app="" dock="" failed=""
stop() {  # pid: TERM, then KILL if it does not go (a spinning manager may ignore TERM)
  [ -n "$1" ] || return 0
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq 1 20); do kill -0 "$1" 2> /dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2> /dev/null || true
}
cleanup() {
  stop "$app"; stop "$dock"; stop "$manager"; stop "$xvfb"
  if [ -z "$failed" ] && [ -z "$keep" ]; then rm -rf "$out"; fi
}
trap cleanup EXIT

fail() {
  failed=1
  echo "FAILED: $*"
  import -window root "$out/failure.png" 2> /dev/null && echo "screenshot: $out/failure.png"
  echo "--- windows shown:"
  for w in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do echo "  $(xdotool getwindowname "$w")"; done
  echo "--- program output:"; cat "$out/vorlix.log"
  exit 1
}

# Waits up to limit seconds for the command to succeed; fails the test otherwise, or when
# the program has ended.
await() {  # limit, what, command...
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    [ -n "$app" ] && ! kill -0 "$app" 2> /dev/null && fail "the program ended while waiting for: $what"
    ((SECONDS >= end)) && fail "no $what within ${limit}s"
    sleep 0.1
  done
}
shown() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
# Keys go where the manager put the focus: a window is typed into only once it is active
# (on a loaded machine the manager's answer comes well after the window shows).
active() { local w; w=$(xdotool getactivewindow 2> /dev/null) && [ -n "$w" ] && xdotool search --onlyvisible --name "$1" 2> /dev/null | grep -qx "$w"; }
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
click_in() {  # window name, x, y (window coordinates)
  local w X Y
  w=$(window "$1")
  [ -n "$w" ] || fail "no window $1 to click"
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y)=')"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# The file dialog's name completer may be open over it (a key of its own closes it): the key
# is pressed again while the dialog stays.
press_until_gone() {  # key, window name
  gone "$2" && return 0
  xdotool key "$1"
  sleep 1
  gone "$2"
}
program_windows() {  # it always has one: a search that found none gave up
  local n end=$((SECONDS + 30))
  until n=$(xdotool search --onlyvisible --pid "$app" 2> /dev/null | wc -l) && ((n > 0)); do
    ((SECONDS >= end)) && break
    sleep 0.1
  done
  echo "$n"
}
more_windows_than() { (($(program_windows) > $1)); }
windows_back_to() { (($(program_windows) == $1)); }
# The export dialog asks for the file; Return on its default button 导出 opens the save dialog.
# The output names start with a letter no other file of the folder starts with: the save
# dialog's name completer, lagging on a loaded machine, could still offer an existing name
# that the typed one began with (long.txt for long-out.txt) when Return comes.
save_as() {
  await 60 "export dialog active" active '^导出邮址$'
  xdotool key Return
  await 60 "save dialog" shown '^选择导出文件$'
  await 60 "save dialog active" active '^选择导出文件$'
  xdotool type --delay 20 "$1"
  await 60 "save dialog closed" press_until_gone Return '^选择导出文件$'
}
lines() { wc -l < "$1" 2> /dev/null || echo 0; }

# A display of our own: the server picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$out/display" 2> "$out/xvfb.log" &
xvfb=$!
await 60 "virtual display" test -s "$out/display"
export DISPLAY=":$(head -1 "$out/display")"
# The manager is up once its check window names itself, as the root window names it.
manager_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '/window id/ { print $NF }')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "$check"
}
# With several displays starting and ending beside it, a manager started as its display
# announced itself has failed to open it (and the display answered a moment later): a
# manager that has ended before it is up is started again.
manager_up_or_again() {
  manager_ready && return 0
  if ! kill -0 "$manager" 2> /dev/null; then
    ((++manager_starts > 5)) && fail "the window manager ended $((manager_starts - 1)) times before it was up: $(tail -3 "$out/wm.log")"
    "$wm" >> "$out/wm.log" 2>&1 &
    manager=$!
  fi
  return 1
}
"$wm" > "$out/wm.log" 2>&1 &
manager=$! manager_starts=1
await 60 "window manager" manager_up_or_again

awk 'BEGIN { for (i = 0; i < 200000; ++i) printf "user%07d@example%d.com\n", i, i % 97 }' > "$out/short.txt"
awk 'BEGIN { for (i = 0; i < 2000000; ++i) printf "long%07d@example%d.org\n", i, i % 89 }' > "$out/long.txt"

"$out/app/vorlix" > "$out/vorlix.log" 2>&1 &
app=$!
await 60 "main window" shown '^Vorlix V'
main='^Vorlix V'

# 0. The manager moves the window by our caption, and minimises and restores it.
position() { xdotool getwindowgeometry "$(window "$main")" | awk '/Position/ { print $2 }'; }
moved_from() { [ "$(position)" != "$1" ]; }
# A modal dialog is transient for the window that opened it, and the manager knows it as modal.
modal_over() {  # dialog name, opener name
  local d o
  d=$(window "$1")
  o=$(window "$2")
  xprop -id "$d" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
    fail "$1 is not modal to the manager: $(xprop -id "$d" _NET_WM_STATE)"
  [ "$(xprop -id "$d" WM_TRANSIENT_FOR | awk '{ print $NF }')" = "$(printf '0x%x' "$o")" ] ||
    fail "$1 is not transient for $2: $(xprop -id "$d" WM_TRANSIENT_FOR), opener $(printf '0x%x' "$o")"
}
before=$(position)
w=$(window "$main")
eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 100)) $((Y + 10)) mousedown 1
for _ in 1 2 3 4 5; do xdotool mousemove_relative -- -20 -15; sleep 0.05; done
xdotool mouseup 1
await 60 "main window moved by its caption" moved_from "$before"
xdotool windowminimize "$w"
await 60 "main window minimised" gone "$main"
xdotool windowactivate "$w" 2> /dev/null || xdotool windowmap "$w"
await 60 "main window restored" shown "$main"

# The caption's own buttons (from the right, 4 pixels in: close, maximise, minimise, each 16
# wide, 2 apart before close) maximise, restore and minimise the window by mouse.
size() { xdotool getwindowgeometry "$(window "$main")" | awk '/Geometry/ { print $2 }'; }
size_is() { [ "$(size)" = "$1" ]; }
caption_button() {  # how many buttons from the right: 1 close, 2 maximise or restore, 3 minimise
  local w X Y WIDTH
  w=$(window "$main")
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH)=')"
  xdotool mousemove $((X + WIDTH - 6 - 8 - ($1 - 1) * 16 - ($1 > 1 ? 2 : 0))) $((Y + 12)) click 1
}
normal=$(size)
caption_button 2
await 60 "main window maximised by its button" size_is 1024x768
sleep 0.6  # not a double click with the next
caption_button 2
await 60 "main window restored by its button" size_is "$normal"
sleep 0.6
caption_button 3
await 60 "main window minimised by its button" gone "$main"
xdotool windowactivate "$w" 2> /dev/null || xdotool windowmap "$w"
await 60 "main window restored after its minimise button" shown "$main"
await 60 "main window active again" active "$main"

# The main window's client area starts 4 pixels in and 23 down; the buttons sit on the right.
add_list() {
  click_in "$main" 496 61
  await 60 "file dialog of 增加" shown '^打开$'
  await 60 "file dialog of 增加 active" active '^打开$'
  # The file dialog sits in a window of ours (no frame of the manager's, our own caption),
  # modal to the manager and transient for the main window.
  local d
  d=$(xdotool getactivewindow)
  xprop -id "$d" _MOTIF_WM_HINTS | grep -q '= 0x2, 0x[0-9a-f]*, 0x0' ||
    fail "the file dialog wears the manager's frame: $(xprop -id "$d" _MOTIF_WM_HINTS)"
  xprop -id "$d" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the file dialog is not modal to the manager"
  [ "$(xprop -id "$d" WM_TRANSIENT_FOR | awk '{ print $NF }')" = "$(printf '0x%x' "$(window "$main")")" ] ||
    fail "the file dialog is not transient for the main window: $(xprop -id "$d" WM_TRANSIENT_FOR)"
  xdotool type --delay 20 "$1"
  await 60 "file dialog closed" press_until_gone Return '^打开$'
}
add_list "$out/short.txt"

# 1. Tab order.
await 60 "main window active again" active "$main"
click_in "$main" 200 200
xdotool key Tab space
await 60 "file dialog after one Tab from the list" shown '^打开$'
shown '^导出邮址$' && fail "one Tab from the list reached 导出"
await 60 "file dialog active" active '^打开$'
await 60 "file dialog closed" press_until_gone Escape '^打开$'
await 60 "main window active again" active "$main"
click_in "$main" 200 200
xdotool key Tab Tab Tab Tab Tab space
await 60 "export dialog after five Tabs from the list" shown '^导出邮址$'
dialog='^导出邮址$'
modal_over "$dialog" "$main"

# 2. The main window is disabled while the dialog is modal.
click_in "$main" 496 61
sleep 1
shown '^打开$' && fail "a click on the disabled main window opened the file dialog"

# 3. The combo boxes drop their lists on a click of the arrow.
for arrow in "297 43" "213 224"; do
  before=$(program_windows)
  click_in "$dialog" $arrow
  await 60 "drop-down list of the combo box at $arrow" more_windows_than "$before"
  xdotool key Escape
  await 60 "drop-down list closed" windows_back_to "$before"
done

click_in "$dialog" 135 168  # 设置过滤规则
filters='^设置过滤规则$'
await 60 "filter settings" shown "$filters"
await 60 "filter settings active" active "$filters"
modal_over "$filters" "$dialog"
click_in "$filters" 112 58  # the name white list's rule button
editor='^设置---名称白名单'
await 60 "rule editor" shown "$editor"
# A dropped rule kind list closes when a navigator button is pressed.
await 60 "rule editor active" active "$editor"
modal_over "$editor" "$filters"
before=$(program_windows)
click_in "$editor" 19 39  # the rule kind box
await 60 "rule kind list dropped" more_windows_than "$before"
click_in "$editor" 250 39  # the navigator's Edit
await 60 "rule kind list closed by the navigator" windows_back_to "$before"
await 60 "rule editor closed" press_until_gone Escape "$editor"
await 60 "filter settings active again" active "$filters"
await 60 "filter settings closed" press_until_gone Escape "$filters"

# 4. An export of 200,000 lines to its end.
save_as "$out/x-short.txt"
await 300 "completion box of the 200,000-line export" shown '^提示$'
await 60 "completion box active" active '^提示$'
xdotool key Return
await 60 "completion box closed" gone '^提示$'
[ "$(lines "$out/x-short.txt")" -eq 200000 ] || fail "the export wrote $(lines "$out/x-short.txt") lines, not 200000"

# 5. Cancel answered both ways, on a longer list.
click_in "$dialog" 274 259  # 返回
await 60 "export dialog closed" gone "$dialog"
add_list "$out/long.txt"
click_in "$main" 496 221  # 导出
await 60 "export dialog" shown "$dialog"
# An export of a few million lines is over in a moment: the program is run in short slices
# from the save dialog's Return on, so that its progress window is caught, and the click on
# its Cancel waits, held in the queue, for the export's next progress step.
slices_until() {  # limit, what, command...: leaves the program stopped
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  kill -STOP "$app"
  until "$@"; do
    if ((SECONDS >= end)); then
      kill -CONT "$app"
      fail "no $what within ${limit}s"
    fi
    kill -CONT "$app"
    sleep 0.02
    kill -STOP "$app"
    sleep 0.05
  done
}
slices=0
progress_or_again() {  # the save dialog's Return may have gone to its name completer
  shown '^正在读取文件' && return 0
  if ((++slices % 40 == 0)) && shown '^选择导出文件$'; then xdotool key Return; fi
  return 1
}
save_and_hold() {  # file
  await 60 "export dialog active" active '^导出邮址$'
  xdotool key Return
  await 60 "save dialog" shown '^选择导出文件$'
  await 60 "save dialog active" active '^选择导出文件$'
  xdotool type --delay 20 "$1"
  xdotool key Return
  slices_until 120 "progress window" progress_or_again
}
cancel() {  # the key that answers the question
  click_in '^正在读取文件' 423 91
  kill -CONT "$app"
  await 60 "cancel question" shown '^确认$'
  await 60 "cancel question active" active '^确认$'
  xdotool key $1
  await 60 "cancel question answered" gone '^确认$'
}
save_and_hold "$out/x-long.txt"
cancel "Right Return"  # 否
await 400 "completion box after Cancel answered No" shown '^提示$'
await 60 "completion box active" active '^提示$'
xdotool key Return
await 60 "completion box closed" gone '^提示$'
# The short list's addresses went out before: the duplicate cache holds them back.
[ "$(lines "$out/x-long.txt")" -eq 2000000 ] || fail "the export wrote $(lines "$out/x-long.txt") lines, not 2000000"

save_and_hold "$out/x-stopped.txt"
cancel "Return"  # 是
await 60 "progress window gone after Cancel answered Yes" gone '^(正在|准备|保存)'
sleep 1
shown '^提示$' && fail "a cancelled export showed its completion box"
shown "$dialog" || fail "the export dialog is gone after a cancelled export"
click_in "$dialog" 274 259  # 返回: the dialog answers again
await 60 "export dialog closed after the cancelled export" gone "$dialog"

# ---- 7. The work area: maximising through the manager, and a combo list above a dock ----
# A dock along the bottom keeps its strip; the manager's work area leaves it out.
work_area_checks() {
  local dock_height=100 work_bottom w state list_geometry
  python3 "$(dirname "$(realpath "$0")")/strut_dock.py" bottom $dock_height > "$out/dock.log" 2>&1 &
  dock=$!
  work_bottom=$(( $(xdotool getdisplaygeometry | awk '{ print $2 }') - dock_height ))
  # The dock is up once its window shows, and the manager has taken it in (its client list
  # names it); only then does the work area it leaves out say anything.
  dock_window() { xdotool search --onlyvisible --name '^strut-dock$' 2> /dev/null | head -1; }
  dock_managed() {
    local d
    d=$(dock_window)
    [ -n "$d" ] && xprop -root _NET_CLIENT_LIST 2> /dev/null | grep -qi "$(printf '0x%x' "$d")"
  }
  await 120 "the dock taken in by the manager" dock_managed
  work_area_is() { xprop -root _NET_WORKAREA | grep -q "= 0, 0, [0-9]*, $work_bottom,"; }
  await 60 "work area without the dock's strip" work_area_is
  local screen_width
  screen_width=$(xdotool getdisplaygeometry | awk '{ print $1 }')
  max_state() { xprop -id "$(window "$main")" _NET_WM_STATE; }
  maximised() { max_state | grep -q _NET_WM_STATE_MAXIMIZED_VERT && max_state | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
  not_maximised() { ! max_state | grep -q _NET_WM_STATE_MAXIMIZED; }
  await 60 "main window active before maximising" active "$main"
  local before
  before=$(size)
  caption_button 2
  await 60 "the manager's maximised state after our maximise button" maximised
  await 60 "maximised main window inside the work area" size_is "${screen_width}x$work_bottom"
  [ "$(position)" = "0,0" ] || fail "the maximised main window sits at $(position), not at the work area's corner"
  sleep 0.6  # not a double click with the next
  caption_button 2
  await 60 "the manager's maximised state cleared by our restore button" not_maximised
  await 60 "main window restored to its size" size_is "$before"

  # The export dialog moved so that its sort-kind combo box sits 28 pixels above the dock:
  # its list (taller than that) must open above the box, not under the dock.
  click_in "$main" 496 221  # 导出
  await 60 "export dialog for the work area" shown "$dialog"
  await 60 "export dialog active for the work area" active "$dialog"
  local d
  d=$(window "$dialog")
  xdotool windowmove "$d" 200 $((work_bottom - 264))
  dialog_moved() { [ "$(xdotool getwindowgeometry "$(window "$dialog")" | awk '/Position/ { print $2 }')" = "200,$((work_bottom - 264))" ]; }
  await 60 "export dialog moved above the dock" dialog_moved
  local count
  count=$(program_windows)
  click_in "$dialog" 213 224
  await 60 "drop-down list above the dock" more_windows_than "$count"
  list_geometry=""
  for w in $(xdotool search --onlyvisible --pid "$app" 2> /dev/null); do
    [ "$w" = "$d" ] || [ "$w" = "$(window "$main")" ] && continue
    list_geometry=$(xdotool getwindowgeometry --shell "$w" | grep -E '^(Y|HEIGHT)=' | tr '\n' ' ')
  done
  [ -n "$list_geometry" ] || fail "no window of the dropped list found"
  local Y HEIGHT
  eval "$list_geometry"
  ((Y >= 0 && Y + HEIGHT <= work_bottom)) ||
    fail "the dropped list ($HEIGHT high at $Y) reaches under the dock (work area ends at $work_bottom)"
  xdotool key Escape
  await 60 "drop-down list above the dock closed" windows_back_to "$count"
  click_in "$dialog" 274 259  # 返回
  await 60 "export dialog closed after the work area checks" gone "$dialog"
  stop "$dock"
  dock=""
}
work_area_checks
# ---- end of 7 ----

# 6. Quiet.
if [ -s "$out/vorlix.log" ]; then fail "the program wrote to the terminal"; fi

# ---- 8. Tab around the web pane -------------------------------------------------------
# A second start whose web pane shows a local page with two links (the pane opens for a page
# holding the marker, and each such page makes the window 130 pixels taller, so following
# the last link shows as the window growing).
web_pane_tab_order() {
  stop "$app"
  app=""
  mkdir -p "$out/page"
  # The page shows where its focus is in its colour, which the test reads off the screen:
  # pale yellow without the focus, green with it on the last link, blue elsewhere in it.
  for page in top next; do
    cat > "$out/page/$page.html" << 'PAGE'
<html><body style="background: #ffffc0"><p>vorlix-pane <a href="top.html">first</a> <a id="last" href="next.html">last</a></p>
<script>
setInterval(function () {
  var at = document.hasFocus() ? document.activeElement : null;
  document.body.style.background = !at ? "#ffffc0" : at.id === "last" ? "#00c000" : "#0000c0";
}, 50);
</script></body></html>
PAGE
  done
  printf '[Vorlix]\r\nHome=file://%s/page/\r\nMarker=vorlix-pane\r\n' "$out" > "$out/app/vorlix.INI"
  "$out/app/vorlix" > "$out/vorlix.log" 2>&1 &
  app=$!
  await 60 "main window of the second start" shown "$main"
  await 60 "main window active" active "$main"
  height() { xdotool getwindowgeometry "$(window "$main")" | awk '/Geometry/ { split($2, s, "x"); print s[2] }'; }
  taller_than() { (($(height) > $1)); }
  await 60 "web pane opened by its page" taller_than 400  # 351 at start, 130 more with the pane
  # The web pane hands the focus on in its own time: each key that crosses it waits until
  # the page shows that the focus arrived or left.
  page_colour() {  # in the web pane, right of its text and above the status bar
    local w X Y WIDTH HEIGHT
    w=$(window "$main")
    [ -n "$w" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    import -window root -crop "1x1+$((X + WIDTH - 30))+$((Y + HEIGHT - 60))" -depth 8 txt:- 2> /dev/null |
      grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr 'a-f' 'A-F'
  }
  page_without_focus() { [ "$(page_colour)" = "#FFFFC0" ]; }
  page_at_last_link() { [ "$(page_colour)" = "#00C000" ]; }
  await 60 "the page shown, without the focus" page_without_focus
  local opened
  opened=$(height)
  # The list has the first focus; Shift+Tab from it enters the page at its last link, and
  # Tab from there leaves the page for the list, then 增加.
  xdotool key shift+Tab
  await 60 "the page's last link focused by Shift+Tab from the list" page_at_last_link
  xdotool key Tab
  await 60 "the focus handed back by the page after Tab from its last link" page_without_focus
  xdotool key Tab space
  await 60 "file dialog of 增加 after Tab from the page's last link and from the list" shown '^打开$'
  await 60 "file dialog active" active '^打开$'
  await 60 "file dialog closed" press_until_gone Escape '^打开$'
  await 60 "main window active again" active "$main"
  # Back on 增加: Tab to 删除, then Shift+Tab three times (增加, the list, the page's last
  # link) and Return follows that link.
  xdotool key Tab shift+Tab shift+Tab shift+Tab
  await 60 "the page's last link focused by Shift+Tab back from 删除" page_at_last_link
  xdotool key Return
  await 60 "the page's last link followed after Shift+Tab back from 删除" taller_than "$opened"
  if [ -s "$out/vorlix.log" ]; then fail "the program wrote to the terminal"; fi
}
web_pane_tab_order
# ---- end of 8 -------------------------------------------------------------------------

echo "passed under $wm"
