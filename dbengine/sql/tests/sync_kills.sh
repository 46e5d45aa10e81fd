#!/usr/bin/env bash
# Statements that write a database file, each killed at every one of its syncs in turn:
# strace kills the statement's process at its Nth fdatasync, then at its Nth fsync, for every
# N the statements reach; a new open of the file must then show the state before them or after
# one of them (each commits on its own), nothing else: rows, keys, order, constraint names.
#
#   dbengine/sql/tests/sync_kills.sh [scenario ...]   (create fill alter order, the default; change, 3 minutes, by hand)
#
# Environment: BUILD (default: the tree's build directory) with durability_driver built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/dbengine/sql/durability_driver"
[ -x "$driver" ] || { echo "missing: $driver (build durability_driver)" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
# A machine that forbids tracing (a container without the capability) cannot run this.
strace -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped" >&2; exit 77; }
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(create fill alter order)
dir="$(mktemp -d /tmp/vorlix-sync-kills-XXXXXX)"
trap 'rm -rf "$dir"' EXIT
db="$dir/Param.Dat"
status=0

restore() {
  rm -f "$db" "$db"-journal
  cp "$dir/prepared" "$db"
}

for scenario in "${scenarios[@]}"; do
  "$driver" kill-prepare "$db" "$scenario"
  cp "$db" "$dir/prepared"
  steps="$("$driver" kill-steps "$db" "$scenario")"
  # The states a kill may leave: before the first statement, after each.
  for ((k = 0; k <= steps; k++)); do
    restore
    "$driver" kill-run "$db" "$scenario" "$k" > /dev/null
    "$driver" kill-state "$db" > "$dir/state$k"
  done
  if [ "$scenario" = order ]; then
    # Given up, it changes nothing: its one state is the one before.
    restore
    "$driver" kill-run "$db" "$scenario" > /dev/null
    "$driver" kill-state "$db" > "$dir/state1"
    cmp -s "$dir/state0" "$dir/state1" || { echo "order: giving up changed the file:"; diff "$dir/state0" "$dir/state1" || true; status=1; }
  else
    cmp -s "$dir/state0" "$dir/state$steps" && { echo "$scenario: the statements change nothing the state shows" >&2; status=1; }
  fi
  for call in fdatasync fsync; do
    restore
    strace -f -qq -e trace="$call" -o "$dir/trace" "$driver" kill-run "$db" "$scenario" > /dev/null
    calls="$(grep -c "$call(" "$dir/trace" || true)"
    declare -A seen=()
    other=0
    for ((n = 1; n <= calls; n++)); do
      restore
      { strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=SIGKILL:when="$n" \
          "$driver" kill-run "$db" "$scenario" > /dev/null 2>&1; } 2>/dev/null || true
      "$driver" kill-state "$db" > "$dir/state" 2>&1 || true
      match=""
      for ((k = 0; k <= steps; k++)); do
        if cmp -s "$dir/state" "$dir/state$k"; then match=$k; break; fi
      done
      if [ -n "$match" ]; then
        seen[$match]=$((${seen[$match]:-0} + 1))
      else
        other=$((other + 1))
        status=1
        echo "$scenario, killed at $call $n: a state no statement left:"
        diff "$dir/state0" "$dir/state" | sed 's/^/    /' | head -20 || true
      fi
    done
    summary=""
    for ((k = 0; k <= steps; k++)); do summary+=" ${seen[$k]:-0}"; done
    echo "$scenario: killed at each of $calls ${call}s; opened after statements 0..$steps:$summary; otherwise: $other"
    unset seen
  done
done
exit $status
