#!/usr/bin/env bash
# The GIF codec benchmark: decode and encode of generated images (4096 x 4096 noise, a
# photo-like 1920 x 1080 image, a 200-frame animation) by Vorlix's codec and by the
# system's GIF library in the same run, from and to memory.
#
#   bench/gif.sh [RUNS [WORKLOAD]]   (best of RUNS runs per workload, default 3, taken in
#                                     turns with the peer; WORKLOAD: only names containing it)
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# bench/gif_bench built. Prints each workload's times and output sizes, "ratio WORKLOAD: R"
# per workload and "ratio: R" last for the worst one (library time / Vorlix time; above 1
# means Vorlix is faster). Then small damaged files (frames claiming far more pixels than
# their data holds) are read, and read, optimised and saved, each in a child process: their
# time and peak memory with the library's beside them, against a fixed bound; a run that
# passes the bound exits non-zero.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
bench="$build/bench/gif_bench"
[ -x "$bench" ] || { echo "missing: $bench (build the gif_bench target)" >&2; exit 1; }
# A smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark) only shows that it still runs.
[ "${VORLIX_BENCH_SMOKE:-0}" = 1 ] && [ $# -eq 0 ] && set -- 1
exec "$bench" "${1:-3}" ${2:+"$2"}
