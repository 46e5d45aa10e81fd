#!/usr/bin/env bash
# The rule store's benchmark (bench/rule_store_driver): a "Param.Dat" of 100,000 rules of one
# filter and 10,000 of another; a load-only LoadRules of the first filter (its hidden editor
# window, connection, transaction, live query and copy into memory) against reading the same
# rows with SQLite's C API from a file holding the same table, best of five runs each, in
# the same run; then the rule editor opened over that filter on Qt's offscreen platform:
# the time until it is shown, and until Ctrl+End has reached and painted the last rule.
# Prints the times and "ratio: R" (SQLite's time / Vorlix's; above 1 means Vorlix is faster).
#
# Environment: BUILD (default: the tree's build directory, as test.sh makes it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/bench/rule_store_driver"
[ -x "$driver" ] || { echo "missing: $driver (build rule_store_driver)" >&2; exit 1; }
exec "$driver"
