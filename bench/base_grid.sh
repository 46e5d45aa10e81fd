#!/usr/bin/env bash
# The base grid's benchmark (bench/base_grid_driver): 100,000 x 20 text cells in a 1200 x 800
# view, 50 full repaints, 1,000 one-row scrolls and 1,000 pages down, against a QTableView over
# a QStandardItemModel with the same strings, in the same run on Qt's offscreen platform.
# Prints each workload's times, "ratio WORKLOAD: R" and last "ratio: R" for the worst
# workload (QTableView time / our time; above 1 means Vorlix is faster).
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/base_grid_driver"
[ -x "$driver" ] || { echo "missing: $driver (build the tree first)" >&2; exit 1; }
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" 2>/dev/null
