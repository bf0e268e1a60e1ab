#!/usr/bin/env bash
# The front end at the edges of what the system lets it do: leftovers of an
# earlier run, folders it may not change, a full disk, long paths and the
# registry it leaves behind: th2patch13_edges_test.sh BIN_DIR FAULT_SHIM
set -euo pipefail
bin=$(realpath "$1")
shim=$(realpath "$2")
work=$(mktemp -d)
cleanup() {
  chattr -R -i "$work" 2>/dev/null || true
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix HOME=$work
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -p "$WINEPREFIX"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$WINEPREFIX/system.reg"

fail() { echo "FAIL: $*"; exit 1; }

# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"

# Every name with its type, mode and size, and every file's MD5.
snapshot() {
  (cd "$1" && {
    find . -mindepth 1 -printf '%y %m %s %p\n' | sort
    find . -type f -print0 | sort -z | xargs -0 -r md5sum
  })
}

"$bin/make-demo-game" "$work/original" >/dev/null
snapshot "$work/original" >"$work/original.list"
fresh() {
  rm -rf "${1:?}"
  cp -a "$work/original" "$1"
}

# An empty attempt folder (a run killed before its journal) is no game.
mkdir -p "$work/empty/patch13.undo/1"
run --yes "$work/empty"
[ "$status" -eq 3 ] || fail "a folder holding only an empty attempt exited $status: $err"
[ ! -e "$work/empty/patch13.pak" ] || fail "a folder holding only an empty attempt was patched"
