#!/usr/bin/env bash
# Two programs on one game folder at once: th2patch13_lock_test.sh BIN_DIR START_TOGETHER
#
# Each pair (install+install, install+restore, restore+restore,
# install+verify) is started through a barrier, so both start within the
# same millisecond, TH2_LOCK_ROUNDS times (6 by default; a few hundred for a
# real sweep). Whichever order they end up in, each either runs whole or is
# refused with "another install is running on this folder" having changed
# nothing, and the folder ends as the one that ran (or both, one after the
# other) leave it: --verify passes after an install, --restore gives back
# the original tree byte for byte.
set -euo pipefail
bin=$(realpath "$1")
together=$(realpath "$2")
snapshot_tree=$(realpath "$(dirname "$0")/../scripts/tree-snapshot")
rounds=${TH2_LOCK_ROUNDS:-6}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work
mkdir -p "$WINEPREFIX"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$WINEPREFIX/system.reg"

fail() { echo "FAIL: $*"; exit 1; }
snapshot() { "$snapshot_tree" "$1"; }
busy="another install is running on this folder"

# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"

"$bin/make-demo-game" "$work/original-game" >/dev/null
snapshot "$work/original-game" >"$work/original"
game=$work/game
# The game folder anew, as work/NAME-game holds it (the original by default).
fresh() {
  chmod -R u+w "$game" 2>/dev/null || true
  rm -rf "$game"
  cp -a "$work/${1:-original}-game" "$game"
}
# The states the folder may end in, and what a check of the original game says.
fresh
run --verify "$game"
[ "$status" -eq 1 ] || fail "--verify of the original game exited $status"
echo "$out" >"$work/original-verify"
run --yes "$game"
[ "$status" -eq 0 ] || fail "a lone install exited $status: $err"
snapshot "$game" >"$work/installed"
cp -a "$game" "$work/installed-game"
run --yes "$game"
[ "$status" -eq 0 ] || fail "a lone second install exited $status: $err"
snapshot "$game" >"$work/installed-twice"

expect_state() {
  snapshot "$game" >"$work/now"
  diff -u "$work/$1" "$work/now" >"$work/diff" || fail "$2: the folder is not as $1: $(head -40 "$work/diff")"
}
# Undoes whatever is installed; the original tree must come back.
expect_restorable() {
  if [ -d "$game/patch13.undo" ]; then
    run --restore --yes "$game"
    [ "$status" -eq 0 ] || fail "$1: the --restore after exited $status: $err"
  fi
  expect_state original "$1, then restored"
}

# A program held off by the lock: exit 1, the reason, nothing read or changed.
refused() {
  [ "$(cat "$work/pair/$1.status")" -eq 1 ] && grep -q "$busy" "$work/pair/$1.err"
}

# Starts the two commands (th2patch13's arguments, split at "::") at a barrier; sets
# work/pair/{1,2}.{out,err,status}.
pair() {
  rm -rf "$work/pair"
  mkdir "$work/pair"
  local first=() second=() into=first arg
  for arg in "$@"; do
    if [ "$arg" = "::" ]; then into=second; continue; fi
    if [ $into = first ]; then first+=("$arg"); else second+=("$arg"); fi
  done
  "$together" "$work/pair" -- "$bin/th2patch13" "${first[@]}" -- "$bin/th2patch13" "${second[@]}" >"$work/statuses" ||
    fail "start_together failed"
  while read -r n code; do echo "$code" >"$work/pair/$n.status"; done <"$work/statuses"
}
status_of() { cat "$work/pair/$1.status"; }
overlapped=0

# With the lock held by another program, each command is refused at once
# and the folder is not touched, not even read for an unfinished install.
fresh installed
snapshot "$game" >"$work/before"
for command in "--yes" "--restore --yes" "--verify"; do
  # shellcheck disable=SC2086
  flock "$game/patch13.lock" "$bin/th2patch13" $command "$game" >"$work/out" 2>"$work/err" </dev/null && status=0 || status=$?
  [ "$status" -eq 1 ] || fail "th2patch13 $command beside a held lock exited $status: $(cat "$work/err")"
  grep -q "$busy" "$work/err" || fail "th2patch13 $command beside a held lock did not say why: $(cat "$work/err")"
  rm "$game/patch13.lock"  # flock(1) leaves the file it locked
  snapshot "$game" >"$work/now"
  diff -u "$work/before" "$work/now" || fail "th2patch13 $command beside a held lock changed the folder"
done
flock "$game/patch13.lock" "$bin/th2patch13" --yes "$game" >"$work/out" 2>&1 </dev/null || true
grep -qx "Nothing was changed: the game folder is as it was." "$work/out" ||
  fail "a refused install did not say the folder is as it was: $(cat "$work/out")"
! grep -q "Could not write to files\|remove all files" "$work/out" ||
  fail "a refused install was told of another cause: $(cat "$work/out")"
rm "$game/patch13.lock"

for ((round = 1; round <= rounds; round++)); do
  # Two installs over the original game: one installs, or both do, one after the other.
  fresh
  pair --yes "$game" :: --yes "$game"
  for n in 1 2; do
    [ "$(status_of $n)" -eq 0 ] || refused $n || fail "install+install, round $round: install $n exited $(status_of $n): $(cat "$work/pair/$n.err")"
  done
  if refused 1 || refused 2; then
    overlapped=$((overlapped + 1))
    refused 1 && refused 2 && fail "install+install, round $round: both were refused"
    expect_state installed "install+install, round $round"
  else
    expect_state installed-twice "install+install, round $round (one after the other)"
  fi
  run --verify "$game"
  [ "$status" -eq 0 ] || fail "install+install, round $round: --verify exited $status: $out"
  expect_restorable "install+install, round $round"

  # An install and a restore over an installed game.
  fresh installed
  pair --yes "$game" :: --restore --yes "$game"
  [ "$(status_of 1)" -eq 0 ] || refused 1 || fail "install+restore, round $round: the install exited $(status_of 1): $(cat "$work/pair/1.err")"
  [ "$(status_of 2)" -eq 0 ] || refused 2 || fail "install+restore, round $round: the restore exited $(status_of 2): $(cat "$work/pair/2.err")"
  if refused 1; then
    overlapped=$((overlapped + 1))
    expect_state original "install+restore, round $round (the install refused)"
  elif refused 2; then
    overlapped=$((overlapped + 1))
    expect_state installed-twice "install+restore, round $round (the restore refused)"
  fi
  expect_restorable "install+restore, round $round"

  # Two restores of an installed game: one restores, the other is refused or finds nothing left.
  fresh installed
  pair --restore --yes "$game" :: --restore --yes "$game"
  restored=0
  for n in 1 2; do
    if [ "$(status_of $n)" -eq 0 ]; then
      restored=$((restored + 1))
    elif refused $n; then
      overlapped=$((overlapped + 1))
    else
      grep -q "nothing to restore" "$work/pair/$n.err" ||
        fail "restore+restore, round $round: restore $n exited $(status_of $n): $(cat "$work/pair/$n.err")"
    fi
  done
  [ "$restored" -eq 1 ] || fail "restore+restore, round $round: $restored restores undid the install"
  expect_state original "restore+restore, round $round"

  # An install and a check of the original game.
  fresh
  pair --yes "$game" :: --verify "$game"
  [ "$(status_of 1)" -eq 0 ] || refused 1 || fail "install+verify, round $round: the install exited $(status_of 1): $(cat "$work/pair/1.err")"
  if refused 1; then
    overlapped=$((overlapped + 1))
    # The check ran alone, on the game as it was.
    diff -u "$work/original-verify" "$work/pair/2.out" || fail "install+verify, round $round: not the check of the original game"
    expect_state original "install+verify, round $round (the install refused)"
  else
    expect_state installed "install+verify, round $round"
    # Either refused, or run whole before the install (what the original
    # game gives) or after it (all well): never a check of half an install.
    if refused 2; then
      overlapped=$((overlapped + 1))
    elif [ "$(status_of 2)" -eq 0 ]; then
      grep -q "all as the payload has them" "$work/pair/2.out" || fail "install+verify, round $round: $(cat "$work/pair/2.out")"
    else
      diff -u "$work/original-verify" "$work/pair/2.out" ||
        fail "install+verify, round $round: the check exited $(status_of 2), not as on the original game"
    fi
  fi
  expect_restorable "install+verify, round $round"
done
echo "lock test: $rounds rounds of 4 pairs started together; in $overlapped pairs one was refused"
