#!/usr/bin/env bash
# The component set's repaint benchmark (bench/widgets_paint_driver): a window of 30 gradient
# panels and 60 hot-track buttons repainted through our window layer against the same
# drawing done with QPainter directly, in the same run, classic and themed, on Qt's
# offscreen platform. Prints each workload's times, "ratio WORKLOAD: R" and last "ratio: R"
# for the worst workload (QPainter time / our time; above 1 means Vorlix is faster).
#
#   bench/widgets_paint.sh [RUNS]      (default 60 repaints per workload; the median counts)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/widgets_paint_driver"
[ -x "$driver" ] || { echo "missing: $driver (build the tree first)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" "${1:-60}" 2>/dev/null
