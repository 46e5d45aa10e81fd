#!/usr/bin/env bash
# SQL queries through the statement processor on a database file against SQLite on a file
# holding the same rows, in the same run: a filtered count, a range by index, GROUP BY with
# 1,000 groups, ORDER BY of the whole table, an equi-join on an indexed key (both FROM orders,
# and a LEFT JOIN from the small table), DISTINCT and
# INSERT ... SELECT of 100,000 rows over a 1,000,000-row table and a 10,000-row table, and two
# many-table joins linked by equalities in WHERE (20 tables of 10 rows, 7 tables of 1,000 rows).
#
#   bench/queries.sh [rows] [runs] [workload]   (default: 1000000 3, all; the best run counts)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# queries_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/queries_bench"
[ -x "$program" ] || { echo "missing: $program (build queries_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000 1
exec "$program" "$@"
