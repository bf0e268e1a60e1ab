#!/usr/bin/env bash
# TH2Patch13.exe started where there is no display (DISPLAY unset, as in a
# script's session without a screen): the window cannot open, so it exits 1
# and says why on standard error and in its log; a refused command line and
# /? say theirs there too; a silent run needs no display and installs, its
# bare /LOG in %TEMP%.
#   window_no_display_test.sh WINE_RUN PREFIX TH2PATCH13_EXE MAKE_DEMO_GAME_EXE
set -euo pipefail
wine_run=$1 prefix=$2 exe=$3 make_game=$4

fail() { echo "FAIL: $*"; exit 1; }

top="$prefix/drive_c/NoDisplayCheck"
game='C:\NoDisplayCheck\Tarnhold II'
rm -rf "$top"
"$wine_run" "$prefix" "$make_game" "$game" >/dev/null 2>&1 || fail "make-demo-game exited $?"
errors=$(mktemp)
trap 'rm -f "$errors"; rm -rf "$top"' EXIT

# Runs the installer without a display; sets $status, its standard error in $errors.
run() {
  set +e
  TH2_NO_DISPLAY=1 "$wine_run" "$prefix" "$exe" "$@" >/dev/null 2>"$errors"
  status=$?
  set -e
}
expect() {  # STATUS TEXT-ON-STANDARD-ERROR WHAT
  [ "$status" -eq "$1" ] || fail "$3: exit status $status, not $1; standard error: $(cat "$errors")"
  grep -qF -- "$2" "$errors" || fail "$3: standard error lacks '$2': $(cat "$errors")"
}
logged() {  # FILE TEXT WHAT
  [ -f "$1" ] || fail "$3: no log $1"
  head -n1 "$1" | grep -q '^TH2Patch13 [0-9.]*, [0-9-]* [0-9:]*' || fail "$3: the log's first line: $(head -n1 "$1")"
  tr -d '\r' <"$1" | grep -qF -- "$2" || fail "$3: the log lacks '$2': $(cat "$1")"
}

run "$game"
expect 1 "the window cannot be opened" "the window on a folder"
run '/LOG=C:\NoDisplayCheck\window.log' "/D=$game"
expect 1 "the window cannot be opened" "the window with a log"
logged "$top/window.log" "Not started: the window cannot be opened" "the window with a log"
run '/LOG=C:\NoDisplayCheck\refused.log' /X
expect 2 "bad command line: /X: not a switch" "a bad switch, not silent"
logged "$top/refused.log" "Bad command line: /X" "a bad switch, not silent"
run '/?'
expect 1 "/LOG=FILE" "the list of switches"
[ -f "$top/Tarnhold II/addon/TH2_v13 DoreduDari1.txt" ] && fail "a run without a display installed"

temp_log=$(ls -d "$prefix"/drive_c/users/*/Temp | head -n1)/TH2Patch13.log
rm -f "$temp_log"
run /S /LOG "/D=$game"
[ "$status" -eq 0 ] || fail "/S without a display exited $status: $(cat "$errors") $(cat "$temp_log" 2>&1)"
logged "$temp_log" "Done: " "/S with a bare /LOG"
[ -f "$top/Tarnhold II/addon/TH2_v13 DoreduDari1.txt" ] || fail "/S without a display wrote no marker"
run /VERIFY '/LOG=C:\NoDisplayCheck\verify.log' "/D=$game"
[ "$status" -eq 0 ] || fail "/VERIFY without a display exited $status: $(cat "$top/verify.log")"
rm -f "$temp_log"
echo "without a display: the window exits 1 and says why; /S installs and /VERIFY checks"
