#!/usr/bin/env bash
# A restructure on a database file: ALTER TABLE ... MODIFY of 20,000 rows with a memo and an
# index, against SQLite on a file (journal_mode=DELETE, synchronous=FULL) making the same
# change in one transaction (CREATE the new table, INSERT ... SELECT, DROP, RENAME, the index
# again), in the same run.
#
#   bench/restructure.sh [rows] [runs] [directory]   (default: 20000 3; the best run counts)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# restructure_bench built. Prints the times, "ratio alter_modify: R" and "ratio: R" last
# (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/restructure_bench"
[ -x "$program" ] || { echo "missing: $program (build restructure_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 500 1
exec "$program" "$@"
