#!/usr/bin/env bash
# Runs the random query generator over any seeds and prints how many statements it compared
# with SQLite (on MEMORY and on a database file) and how often each production of the
# grammar came up (0 for one no run made).
#
#   dbengine/sql/tests/query_generator.sh SEEDS [STATEMENTS_PER_SEED]
#
# SEEDS: a count N (seeds 1 to N), a range "100-199", or a list "3,17,40-45".
# STATEMENTS_PER_SEED: 300 unless given. VORLIX_QUERY_FULL=1 shows every mismatch in full,
# each cut down to what still fails. BUILD names the build tree (build unless set). Exits
# non-zero when any statement disagreed.
set -euo pipefail
cd "$(dirname "$0")/../../.."

if [ $# -lt 1 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
seeds=$1
if [[ $seeds =~ ^[0-9]+$ ]]; then seeds="1-$seeds"; fi
count=${2:-300}
binary=${BUILD:-build}/dbengine/sql/sql_query_generator_test
if [ ! -x "$binary" ]; then
  echo "query_generator.sh: $binary is not built (cmake --build ${BUILD:-build} --target sql_query_generator_test)" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
VORLIX_QUERY_SEEDS=$seeds VORLIX_QUERY_COUNT=$count "$binary" >"$log" 2>&1 || status=$?
# The mismatches first (GoogleTest's failure messages), then the counts and the shapes.
grep -v -e '^\[' -e '^Running main' -e '^compared ' -e '^  *[0-9][0-9]*  ' "$log" || true
grep -e '^compared ' -e '^  *[0-9][0-9]*  ' "$log" || { cat "$log"; exit 1; }
exit $status
