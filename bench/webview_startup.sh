#!/usr/bin/env bash
# The web view's start-up: a form with Vorlix's web view (window layer, native view hosted
# over its child window, the document read through the control) against a bare
# QWebEngineView (the peer), each started RUNS times as a fresh process that shows a local
# page and reads its root element's text. Prints both medians in milliseconds, a line
# "ratio WORKLOAD: R" and last "ratio: R" (peer time / Vorlix time; above 1 means Vorlix is
# faster). Without a display the offscreen platform is used.
#
#   bench/webview_startup.sh            Environment: BUILD (default build/), RUNS (default 5),
#                                       VORLIX_BENCH_SMOKE=1 (one run, as CI runs it)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/webview_startup"
runs="${RUNS:-5}"
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && runs=1
[ -x "$driver" ] || { echo "missing: $driver (build the webview_startup target)" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
page="$work/top.html"
{
  echo "<!DOCTYPE html><html><head><title>top</title></head><body><h1>Vorlix</h1>"
  for i in $(seq 1 200); do echo "<p>line $i of the lower pane, marker VORLIX-OK</p>"; done
  echo "</body></html>"
} > "$page"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run SIDE: one start-up's milliseconds; a run that fails or says no number ends the script.
run() {
  local said
  said="$("$driver" "$1" "$page" 2>/dev/null | tail -1)"
  [[ "$said" =~ ^[0-9.]+$ ]] || { echo "webview_startup $1 failed: '$said'" >&2; exit 1; }
  echo "$said"
}
vorlix=(); peer=()
for _ in $(seq 1 "$runs"); do
  vorlix+=("$(run vorlix)")
  peer+=("$(run peer)")
done
v=$(printf '%s\n' "${vorlix[@]}" | median)
p=$(printf '%s\n' "${peer[@]}" | median)
echo "startup vorlix: $v ms (median of $runs)"
echo "startup qwebengineview: $p ms (median of $runs)"
ratio=$(awk -v p="$p" -v v="$v" 'BEGIN {printf "%.2f", p / v}')
echo "ratio startup: $ratio"
echo "ratio: $ratio"
