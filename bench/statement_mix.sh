#!/usr/bin/env bash
# Many short statements, each prepared and run once, against SQLite in the same run, on the
# MEMORY database and on a database file: BETWEEN and IN lists on indexed columns, ORDER BY
# an indexed column, 10,000 distinct short SELECTs over 10-row tables, joins of 3 to 8
# tables of 10 rows, and a cross join of 2,000 x 1,000 rows filtered by three nested
# correlated IN / NOT IN subqueries.
#
#   bench/statement_mix.sh [rows] [runs] [workload]   (default: 10000 3, all; the best run counts)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# statement_mix_bench built. Prints each workload's times, "ratio WORKLOAD_BACKEND: R" for
# each and "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is
# faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/statement_mix_bench"
[ -x "$program" ] || { echo "missing: $program (build statement_mix_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 500 1
exec "$program" "$@"
