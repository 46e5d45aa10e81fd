#!/usr/bin/env bash
# The in-memory table benchmark: 200,000 inserts in one transaction into a MEMORY table with
# one index, 200,000 point lookups by that index, a filtered scan and 1,000 positionings by
# record number after every seventh row was deleted, against SQLite's in-memory database
# doing the same in the same run.
#
#   bench/memory_tables.sh [count]
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# memory_tables_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/memory_tables_bench"
[ -x "$program" ] || { echo "missing: $program (build memory_tables_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000
exec "$program" "$@"
