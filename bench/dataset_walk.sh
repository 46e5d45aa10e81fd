#!/usr/bin/env bash
# The dataset walk benchmark: 1,000,000 records walked with Next, two fields read as text,
# through the in-memory dataset against SQLite's C API on an in-memory database, in the
# same run (see dataset_walk_bench.cpp). Prints each workload's times, "ratio WORKLOAD: R"
# and last "ratio: R" for the worst workload (SQLite's time / ours; above 1 means Vorlix
# is faster).
#
#   bench/dataset_walk.sh [RECORDS]
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# dataset_walk_bench built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
bench="$build/bench/dataset_walk_bench"
[ -x "$bench" ] || { echo "missing: $bench (build the target dataset_walk_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000
exec "$bench" "${1:-1000000}"
