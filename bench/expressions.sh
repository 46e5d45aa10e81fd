#!/usr/bin/env bash
# The expression benchmark: a five-term filter (comparisons, arithmetic, LIKE) evaluated by
# Vorlix over 1,000,000 in-memory rows against SQLite evaluating the same WHERE over the
# same rows, in one run.
#
#   bench/expressions.sh [count]
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# expressions_bench built. Prints each workload's times, "ratio WORKLOAD: R" for each and
# "ratio: R" last for the worst (SQLite time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
program="$build/bench/expressions_bench"
[ -x "$program" ] || { echo "missing: $program (build expressions_bench)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 2000
exec "$program" "$@"
