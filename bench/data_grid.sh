#!/usr/bin/env bash
# The data grid's benchmark (bench/data_grid_driver): a grid over 100,000 records x 10 fields
# of the in-memory test data set in a 1200 x 800 view — 50 full repaints, one-row scrolls
# through 2,000 records, pages down through all 100,000 and an incremental search typed up
# to the last record — against a QTableView over a QStandardItemModel with the same texts,
# in the same run on Qt's offscreen platform; then a grid over a live query of 100,000 rows x
# 8 columns of a database file with footers, a frozen column and the filter row — a title
# click, a filter typed and cleared, select all and copy, the find dialog reaching the last
# row in one column (find_last) and in all of them (find_all), and a copy of every row followed by Ctrl+End to the last (copy_move),
# a click on the Qty title sorting it ascending (sort_asc) and one sorting it descending
# (sort_desc), each timed on its own — against a
# QTableView behind a QSortFilterProxyModel doing the same with Qt's own
# tools (bench/data_grid_query.cpp); the sorts, the filter typed and cleared and the two
# finds again over 1,000,000 rows (workloads ending in "_1m"), each from the click or key
# to the repaint; then a grid over 100,000 rows x 8 columns of mixed
# types (floats, a date, GBK text, a memo, a graphic field) copied whole and pasted by
# another program (xclip -o through the X server) as text and as rich text, against a
# QTableView's copy of the same cells read back the same way, and the rich text against our
# own text of the same cells ("ratio paste_rtf_vs_text"), and the same rows pasted with Ctrl+V
# into a grid over a live query of an empty table of the file until the grid has repainted
# ("paste_grid"), against sqlite3 importing them as tab-separated text (.mode tabs, .import)
# into a table on a file; and 1,000,000 text rows another program (xclip) put on the
# clipboard pasted with Ctrl+V into a grid over an empty table of a file ("paste_rows", with
# the time until the import's progress shows; 100,000 rows: "paste_rows_100k", the best of
# three runs each side), against
# xclip -o and sqlite3's import of the
# same clipboard (bench/data_grid_paste.cpp; on an Xvfb display of its own, skipped with a
# note without Xvfb or xclip). Prints each
# workload's times, "ratio WORKLOAD: R", "note" lines, and last "ratio: R" for the worst
# workload (QTableView time / our time; above 1 means Vorlix is faster).
#
# Arguments go to the driver ("--query": only the query's workloads; "--paste": only the
# pastes; "--paste-rows": only paste_rows).
# Environment: BUILD (default: the tree's build directory, as test.sh makes it);
# VORLIX_PERF_CTL: the control fifo of "perf record -D -1 --control fifo:FIFO", so that a
# profile covers only our timed workloads (best with "--ours WORKLOAD").
# A workload long enough to show its progress window also prints when it showed
# ("note WORKLOAD: its progress (with Cancel) showed after N ms"); each workload over
# 1,000,000 rows prints the user's wait for an answer, until the repaint or until its
# progress window came up ("note WORKLOAD: answered ... after N ms at best, M ms at worst").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/data_grid_driver"
[ -x "$driver" ] || { echo "missing: $driver (build the tree first)" >&2; exit 1; }

# paste: the paste workloads on a display of their own (the X clipboard is what another
# program pastes from; the offscreen platform keeps its clipboard to itself).
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
run_paste() {
  if ! command -v Xvfb >/dev/null || ! command -v xclip >/dev/null; then
    echo "note paste: Xvfb or xclip is not installed, the paste workloads are skipped"
    return 0
  fi
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$driver" "${1:---paste}" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
}

if [ "${1:-}" = "--paste" ] || [ "${1:-}" = "--paste-rows" ]; then
  run_paste "$1"
  exit
fi
out="$(mktemp)"
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -f "$out"' EXIT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" "$@" 2>/dev/null | grep -v '^ratio: ' | tee "$out"
[ "${1:-}" = "--query" ] || [ "${1:-}" = "--ours" ] || run_paste | grep -v '^ratio: ' | tee -a "$out"
# The worst of the comparisons with a peer ("_vs_" lines compare two roads of our own).
[ "${1:-}" = "--ours" ] || awk '/^ratio [^:]*:/ && !/_vs_/ { r = $3 + 0; if (!seen || r < worst) worst = r; seen = 1 }
  END { printf "ratio: %.2f\n", seen ? worst : 0 }' "$out"
