#!/usr/bin/env bash
# The export benchmark: the real export (bench/export_driver: the export dialog and the
# task's progress window on Qt's offscreen platform, the options set by input, the save
# dialog answered by a script) against an awk + sort pipeline doing the same job on the same
# files in the same run: split each line at ",", "|" or ";", trim, drop empty addresses and
# addresses seen before without regard to letter case, write "address,name" and sort the
# lines without regard to case. Vorlix sorts in the Chinese locale order, the pipeline by
# folded bytes (LC_ALL=C sort -f). Both are timed as whole processes, start-up included.
#
#   bench/export.sh FILES...     one comparison over the files
#   bench/export.sh              one over a generated GBK list (gen_list) of each size in
#                                LINES (default "1000000 5000000")
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# export_driver and gen_list built; VORLIX_BENCH_SMOKE=1 runs one list of 2,000 lines, to
# show that the benchmark still runs (CI). Prints, per input, both sides' time, lines per
# second and peak memory, and "ratio LINES: R"; last "ratio: R" for the worst input
# (pipeline time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/export_driver"
gen="$build/bench/gen_list"
for tool in "$driver" "$gen" /usr/bin/time awk sort; do
  [ -x "$tool" ] || command -v "$tool" >/dev/null || { echo "missing: $tool (build export_driver and gen_list; install time)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# measure LABEL COMMAND...: runs the command under /usr/bin/time; sets secs and peak_kb.
measure() {
  local label="$1"
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/said"
  read -r secs peak_kb <"$work/time"
  awk -v l="$label" -v s="$secs" -v n="$lines" -v k="$peak_kb" -v b="$bytes" 'BEGIN {
    printf "%-8s %7.2f s  %10.0f lines/s  peak %7.1f MB (%.2f x input)\n", l, s, (s > 0 ? n / s : 0), k / 1024, k * 1024 / b }'
}

peer='awk -F"[,|;]" "{ a = \$1; gsub(/^[ \t\r]+|[ \t\r]+\$/, \"\", a); if (a == \"\") next;
  k = tolower(a); if (k in seen) next; seen[k] = 1;
  n = \$2; gsub(/^[ \t\r]+|[ \t\r]+\$/, \"\", n); print a \",\" n }" "$@" | LC_ALL=C sort -f >"$OUT"'

# compare FILES...: one run of each side over the files; appends "ratio LINES: R" to the report.
compare() {
  lines=$(cat "$@" | wc -l)
  bytes=$(cat "$@" | wc -c)
  echo "input: $# file(s), $lines lines, $bytes bytes"
  measure vorlix "$driver" "$work/vorlix.txt" "$@"
  local vorlix_secs=$secs
  # The driver's own account: the time of the export alone, without start-up and windows.
  sed 's/^/         /' "$work/said"
  measure awk+sort env OUT="$work/peer.txt" sh -c "$peer" sh "$@"
  local peer_secs=$secs
  echo "entries: vorlix $(wc -l <"$work/vorlix.txt"), awk+sort $(wc -l <"$work/peer.txt")"
  awk -v n="$lines" -v p="$peer_secs" -v v="$vorlix_secs" 'BEGIN { printf "ratio %d: %.2f\n", n, (v > 0 ? p / v : 0) }' |
    tee -a "$work/report"
  rm -f "$work/vorlix.txt" "$work/peer.txt"
}

if [ $# -gt 0 ]; then
  compare "$@"
else
  sizes="${LINES:-1000000 5000000}"
  [ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && sizes=2000
  for n in $sizes; do
    "$gen" "$work/list.txt" "$n"
    # On disk before either side runs: its write-back would otherwise slow the first run.
    sync "$work/list.txt"
    compare "$work/list.txt"
    rm -f "$work/list.txt"
  done
fi
awk '{ r = $NF + 0; if (NR == 1 || r < worst) worst = r } END { printf "ratio: %.2f\n", worst }' "$work/report"
