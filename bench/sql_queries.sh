#!/usr/bin/env bash
# SQL queries through the statement processor against SQLite, both in memory: a filtered
# count, a range by index, GROUP BY with 1,000 groups, ORDER BY of the whole table, an
# equi-join, DISTINCT, a COUNT of 200,000 distinct values and INSERT ... SELECT of 100,000 rows
# over a 200,000-row table; the
# COUNT(*) of four small tables joined by commas (90,000 rows) and COALESCE over a MEMO in it;
# COUNT(*) with GROUP BY over four tables of 40 rows joined by commas (2,560,000 rows); four
# tables of 36 rows joined by commas filtered by an IN subquery and a correlated scalar
# subquery (116,640 rows); DISTINCT COUNT(*) with a condition and HAVING over three of the
# 40-row tables.
#
#   bench/sql_queries.sh [rows] [runs] [workloads]   (default: 200000 3, all; the best run of
#                                                     each counts; workloads ','-separated)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# sql_queries_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/sql_queries_bench"
[ -x "$program" ] || { echo "missing: $program (build sql_queries_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000
exec "$program" "$@"
