#!/usr/bin/env bash
# The page-coding benchmark: bench/cipher_bench codes 64 MB in 4 KB pages with the
# algorithm ids 0, 1, 4 and 6 (encoding and decoding) against Crypto++ in CBC mode on the
# same bytes in the same run. Prints each workload's times and "ratio WORKLOAD: R", and
# last "ratio: R" for the worst workload (R = Crypto++ time / Vorlix time; above 1 means
# Vorlix is faster).
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it) with
# cipher_bench built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
bench="$build/bench/cipher_bench"
[ -x "$bench" ] || { echo "missing: $bench (build the cipher_bench target)" >&2; exit 1; }

out="$("$bench")"
echo "$out"
echo "$out" | awk '/^ratio / { r = $NF + 0; if (worst == "" || r < worst) worst = r } END { printf "ratio: %.2f\n", worst }'
