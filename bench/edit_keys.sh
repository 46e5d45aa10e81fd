#!/usr/bin/env bash
# A key in an edit holding one very long line (bench/edit_keys_driver): the component set's
# button edit with a line of 5,000,000 characters, the caret at its end, against a QLineEdit
# holding the same line, in the same run, on Qt's offscreen platform. A typed character,
# Backspace and Left, each from its input to the repainted window. Prints each key's median
# times, "ratio KEY: R" and last "ratio: R" for the worst key (QLineEdit's time / ours; above
# 1 means Vorlix is faster); then the whole text set anew, the first key after it (Left) and a
# character typed at the end as the first key after a set (first_key).
#
#   bench/edit_keys.sh [CHARACTERS [RUNS]]      (default 5000000 characters, 5 runs per key)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/edit_keys_driver"
[ -x "$driver" ] || { echo "missing: $driver (build the tree first)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 20000 1
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$driver" "${1:-5000000}" "${2:-5}" 2>/dev/null
