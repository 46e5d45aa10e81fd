#!/usr/bin/env bash
# The data grid's benchmark (bench/data_grid_driver): a grid over 100,000 records x 10 fields
# of the in-memory test data set in a 1200 x 800 view — 50 full repaints, one-row scrolls
# through 2,000 records, pages down through all 100,000 and an incremental search typed up
# to the last record — against a QTableView over a QStandardItemModel with the same texts,
# in the same run on Qt's offscreen platform; then a grid over a live query of 100,000 rows x
# 8 columns of a database file with footers, a frozen column and the filter row — a title
# click, a filter typed and cleared, select all and copy, the find dialog reaching the last
# row — against a QTableView behind a QSortFilterProxyModel doing the same with Qt's own
# tools (bench/data_grid_query.cpp). Prints each workload's times,
# "ratio WORKLOAD: R" and last "ratio: R" for the worst workload (QTableView time / our
# time; above 1 means Vorlix is faster).
#
# Arguments go to the driver ("--query": only the query's workloads).
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/data_grid_driver"
[ -x "$driver" ] || { echo "missing: $driver (build the tree first)" >&2; exit 1; }
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" "$@" 2>/dev/null
