#!/usr/bin/env bash
# The release exes of release_test.sh under Wine: each installs silently into
# an older game and /VERIFY finds the game as the payload has it.
#   release_install_test.sh WINE_RUN PREFIX MAKE_DEMO_GAME_EXE WORK
set -euo pipefail
wine_run=$1 prefix=$2 make_game=$3 work=$4

fail() { echo "FAIL: $*"; exit 1; }

folder='C:\ReleaseCheck'
rm -rf "$prefix/drive_c/ReleaseCheck"
for exe in unsigned signed; do
  [ -f "$work/$exe.exe" ] || fail "no $work/$exe.exe: release_test.sh did not finish"
  game="$folder\\$exe"
  "$wine_run" "$prefix" "$make_game" "$game" >/dev/null 2>&1 || fail "make-demo-game $game exited $?"
  # The command line as a launcher's script writes it.
  set +e
  "$wine_run" "$prefix" "$work/$exe.exe" /S "/LOG=$game.log" "/D=$game" >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "the $exe release's silent install exited $status: $(cat "$prefix/drive_c/ReleaseCheck/$exe.log" 2>&1)"
  [ -f "$prefix/drive_c/ReleaseCheck/$exe/addon/TH2_v13 DoreduDari1.txt" ] || fail "the $exe release wrote no marker"
  set +e
  "$wine_run" "$prefix" "$work/$exe.exe" /VERIFY "/LOG=$game-verify.log" "/D=$game" >/dev/null 2>&1
  status=$?
  set -e
  log=$(tr -d '\r' <"$prefix/drive_c/ReleaseCheck/$exe-verify.log")
  [ "$status" -eq 0 ] || fail "/VERIFY after the $exe release's install exited $status: $log"
  grep -q "all as the payload has them" <<<"$log" || fail "the $exe release's /VERIFY log: $log"
done
rm -rf "$prefix/drive_c/ReleaseCheck"
echo "release under Wine: the unsigned and the signed exe install silently, and verify"
