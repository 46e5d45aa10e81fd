#!/usr/bin/env bash
# The B-tree benchmark: 1,000,000 random inserts, 1,000,000 point lookups and one full
# ordered scan in a Vorlix record index (through the page manager and its cache, pages in
# memory) against SQLite doing the same on an in-memory table with an index, in one run.
#
#   bench/btree.sh [count]
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# btree_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/btree_bench"
[ -x "$program" ] || { echo "missing: $program (build btree_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000
exec "$program" "$@"
