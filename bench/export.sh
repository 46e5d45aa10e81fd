#!/usr/bin/env bash
# The export benchmark: the real export (bench/export_driver: the export dialog and the
# task's progress window on Qt's offscreen platform, the options set by input, the save
# dialog answered by a script) against an awk + sort pipeline doing the same job on the same
# files in the same run: split each line at ",", "|" or ";", trim, drop empty addresses and
# addresses seen before without regard to letter case, write "address,name" and sort the
# lines without regard to case. Vorlix sorts in the Chinese locale order, the pipeline by
# folded bytes (LC_ALL=C sort -f).
#
#   bench/export.sh FILES...          (no files: a generated 1,000,000-line GBK list)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with export_driver and
# gen_list built. Prints lines per second and peak memory of both, and "ratio: R" last
# (pipeline time / Vorlix time; above 1 means Vorlix is faster).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/export_driver"
gen="$build/bench/gen_list"
for tool in "$driver" /usr/bin/time awk sort; do
  [ -x "$tool" ] || command -v "$tool" >/dev/null || { echo "missing: $tool (build export_driver and gen_list; install time)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  "$gen" "$work/list.txt" 1000000
  files=("$work/list.txt")
fi

lines=$(cat "${files[@]}" | wc -l)
bytes=$(cat "${files[@]}" | wc -c)
echo "input: ${#files[@]} file(s), $lines lines, $bytes bytes"

# measure LABEL COMMAND...: runs the command under /usr/bin/time; sets secs and peak_kb.
measure() {
  local label="$1"
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/said"
  read -r secs peak_kb <"$work/time"
  awk -v l="$label" -v s="$secs" -v n="$lines" -v k="$peak_kb" -v b="$bytes" 'BEGIN {
    printf "%-8s %7.2f s  %10.0f lines/s  peak %7.1f MB (%.2f x input)\n", l, s, (s > 0 ? n / s : 0), k / 1024, k * 1024 / b }'
}

measure vorlix "$driver" "$work/vorlix.txt" "${files[@]}"
vorlix_secs=$secs
# The driver's own account: the time of the export alone, without start-up and windows.
sed 's/^/         /' "$work/said"
peer='awk -F"[,|;]" "{ a = \$1; gsub(/^[ \t\r]+|[ \t\r]+\$/, \"\", a); if (a == \"\") next;
  k = tolower(a); if (k in seen) next; seen[k] = 1;
  n = \$2; gsub(/^[ \t\r]+|[ \t\r]+\$/, \"\", n); print a \",\" n }" "$@" | LC_ALL=C sort -f >"$OUT"'
measure awk+sort env OUT="$work/peer.txt" sh -c "$peer" sh "${files[@]}"
peer_secs=$secs

echo "entries: vorlix $(wc -l <"$work/vorlix.txt"), awk+sort $(wc -l <"$work/peer.txt")"
awk -v p="$peer_secs" -v v="$vorlix_secs" 'BEGIN { printf "ratio: %.2f\n", (v > 0 ? p / v : 0) }'
