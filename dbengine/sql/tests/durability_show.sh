#!/usr/bin/env bash
# Durability by hand, with real kills and a real full disk:
#   1. ROUNDS creations of a new database file, each killed with SIGKILL at a random moment:
#      no file may be left that does not open (in a folder of /tmp, or DIR).
#   2. 20 commits on a 2 MB tmpfs filled up but for a varying slack: the failing commit's
#      connection reads the committed rows, and the file opens with them while the disk
#      stays full; then 16 first CREATE TABLEs there, which succeed or report the full
#      disk. Needs root for the mount; skipped otherwise.
#
#   dbengine/sql/tests/durability_show.sh [rounds] [dir]
#
# Environment: BUILD (default: the tree's build directory) with durability_driver built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${BUILD:-$here/build}"
driver="$build/dbengine/sql/durability_driver"
[ -x "$driver" ] || { echo "missing: $driver (build durability_driver)" >&2; exit 1; }
rounds="${1:-200}"
dir="${2:-$(mktemp -d /tmp/vorlix-kills-XXXXXX)}"
status=0

"$driver" kill-create "$dir" "$rounds" || status=1
rmdir "$dir" 2>/dev/null || true

if [ "$(id -u)" = 0 ]; then
  mnt="$(mktemp -d /tmp/vorlix-fulldisk-XXXXXX)"
  mount -t tmpfs -o size=2m tmpfs "$mnt"
  "$driver" full-commit "$mnt" 20 || status=1
  "$driver" first-table "$mnt" 16 || status=1
  umount "$mnt"
  rmdir "$mnt"
else
  echo "full-commit: skipped (mounting a small tmpfs needs root)"
fi
exit $status
