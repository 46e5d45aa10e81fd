#!/usr/bin/env bash
# The component benchmark: browsing a table of a database file with Next while reading three
# fields through TABSTable, and appending rows through Append/Post in one transaction, against
# SQLite's C API doing the same on a file in the same run (both flush at commit).
#
#   bench/components.sh [browse rows] [append rows]      (default: 1000000 100000)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# components_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/components_bench"
[ -x "$program" ] || { echo "missing: $program (build components_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000 2000
exec "$program" "$@"
