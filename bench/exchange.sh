#!/usr/bin/env bash
# The data exchange benchmark: bench/exchange_driver exports 1,000,000 records x 5 fields of
# the in-memory test data set through the grid to a CSV file and to a tab-separated text
# file, and imports the text file back into an empty data set; in the same run the sqlite3
# program imports that text file into an empty table (.import, tabs) of an in-memory
# database and exports the table with -csv and with -tabs. Each side's time is the best of
# three runs. Prints each workload's times,
# "ratio WORKLOAD: R" (sqlite3's time / ours; above 1 means Vorlix is faster) and last
# "ratio: R" for the worst workload.
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/exchange_driver"
for tool in "$driver" sqlite3; do
  [ -x "$tool" ] || command -v "$tool" >/dev/null || { echo "missing: $tool (build the tree; install sqlite3)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" "$work" 2>/dev/null >"$work/ours"
ours() { awk -v w="$1" '$1 == "ours" && $2 == w { print $3 }' "$work/ours"; }

# seconds COMMAND...: the best wall time of three runs of the command, in seconds (the
# driver also keeps the best of three).
seconds() {
  local start end best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b != "" && b < t) t = b; printf "%.3f", t }')
  done
  echo "$best"
}
schema="create table t(ID integer, Name text, Email text, Amount real, Note text);"
# One sqlite3 process per workload; the import's table is dumped into a file database once
# (not timed) so the exports read the same rows.
peer_import=$(seconds sh -c "sqlite3 :memory: '$schema' '.mode tabs' '.import $work/ours.tsv t' 'select count(*) from t;' >'$work/peer_count'")
sqlite3 "$work/peer.db" "$schema" ".mode tabs" ".import $work/ours.tsv t"
peer_csv=$(seconds sh -c "sqlite3 -csv '$work/peer.db' 'select * from t' >'$work/peer.csv'")
peer_text=$(seconds sh -c "sqlite3 -tabs '$work/peer.db' 'select * from t' >'$work/peer.tsv'")

echo "records: ours $(ours records), sqlite3 $(cat "$work/peer_count"); lines: ours.csv $(wc -l <"$work/ours.csv"), peer.csv $(wc -l <"$work/peer.csv")"
report() {
  awk -v w="$1" -v o="$2" -v p="$3" 'BEGIN {
    printf "%-12s vorlix %7.3f s  sqlite3 %7.3f s\n", w, o, p
    printf "ratio %s: %.2f\n", w, (o > 0 ? p / o : 0) }'
}
{
  report csv_export "$(ours csv_export)" "$peer_csv"
  report text_export "$(ours text_export)" "$peer_text"
  report text_import "$(ours text_import)" "$peer_import"
} | tee "$work/report"
awk '/^ratio / { r = $3 + 0; if (!seen || r < worst) worst = r; seen = 1 } END { printf "ratio: %.2f\n", worst }' "$work/report"
