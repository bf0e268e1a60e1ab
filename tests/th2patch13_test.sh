#!/usr/bin/env bash
# The Linux front end as a user runs it: th2patch13_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work

fail() { echo "FAIL: $*"; exit 1; }

# Runs th2patch13 with the given arguments; sets out, err and status.
run() {
  set +e
  "$bin/th2patch13" "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# The install: messages and progress on standard error, the result alone on
# standard output. The option may follow the folder.
"$bin/make-demo-game" "$work/game" >/dev/null
run "$work/game" --yes </dev/null
[ "$status" -eq 0 ] || fail "install exited $status: $err"
grep -q "Happy hunting!" <<<"$out" || fail "no completion text on stdout"
grep -q "files written" <<<"$out" || fail "no summary on stdout"
grep -q "Installing. Please wait." <<<"$err" || fail "no installing text on stderr"
grep -q "Found installed copy of Tarnhold II v1.0-1.2" <<<"$err" || fail "no older-version text on stderr"
grep -q '\[#\{40\}\] 100%' <<<"$err" || fail "no full progress bar on stderr"
! grep -q 'Installing\|\[#' <<<"$out" || fail "messages or bars on stdout"
"$bin/pakls" --check "$work/game/patch13.pak" >/dev/null || fail "the pack fails its check"

# With standard streams closed the install's own files (journal, pack) must
# not take descriptors 0-2, or the bar and the messages land in them.
"$bin/make-demo-game" "$work/closed-original" >/dev/null
for closed in '>&- 2>&-' '>"$work/out" 2>&-' '<&- >&- 2>&-'; do
  rm -rf "$work/closed"
  "$bin/make-demo-game" "$work/closed" >/dev/null
  set +e
  eval '"$bin/th2patch13" --yes "$work/closed" </dev/null' "$closed"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "the install with $closed exited $status"
  run --verify "$work/closed"
  [ "$status" -eq 0 ] || fail "--verify after an install with $closed exited $status: $(head -3 <<<"$out")"
  run --restore --yes "$work/closed"
  [ "$status" -eq 0 ] || fail "--restore after an install with $closed exited $status: $err"
  diff -r "$work/closed-original" "$work/closed" >/dev/null || fail "--restore after $closed: not the original game"
done

# A second run finds the patched game and, without --yes, asks first.
set +e
echo n | "$bin/th2patch13" "$work/game" >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 4 ] || fail "declining the warranty exited $status"
grep -q "Patch 1.3 DoreduDari1 or higher already installed" "$work/err" || fail "no current-version text"
grep -q "No Warranty" "$work/err" || fail "no warranty text"
[ ! -s "$work/out" ] || fail "a declined install wrote to stdout: $(cat "$work/out")"

run --yes "$work/nowhere"
[ "$status" -eq 3 ] || fail "a missing game exited $status"
grep -q "looked in $work/nowhere" <<<"$err" || fail "no 'looked in' for a missing game: $err"

# A terminal program's words: nothing to click, nothing below, no window,
# and one [y/N] question for the No Warranty terms.
window_words="click|below|this window|press ok|cancel|'install'|'change directory'"
! grep -Eiq "$window_words" <<<"$err" || fail "a missing game is told of the window: $err"
tr "\n" " " <<<"$err" | grep -q "give it to th2patch13 as GAME_DIR" || fail "a missing game is not told how to name it: $err"
"$bin/make-demo-game" "$work/older" >/dev/null
for game in "$work/game" "$work/older"; do  # the patched game, an older one
  echo n | "$bin/th2patch13" "$game" >/dev/null 2>"$work/err" || true
  ! grep -Eiq "$window_words" "$work/err" || fail "$game: the texts speak of the window: $(cat "$work/err")"
  [ "$(grep -o '\[y/N\]' "$work/err" | wc -l)" -eq 1 ] || fail "$game: not one [y/N] question: $(cat "$work/err")"
done
run --yes "$work/older"
[ "$status" -eq 0 ] || fail "the install of the older game exited $status: $err"
! grep -Eiq "$window_words" <<<"$out$err" || fail "the completion speaks of the window: $out"

# Paragraphs are wrapped to the terminal's width, else $COLUMNS, else 80;
# never inside a word or the game folder's path (which holds spaces here).
folder="$work/Tarnhold II games/the game"
"$bin/make-demo-game" "$folder" >/dev/null
# said_within WIDTH FILE: no line longer than WIDTH, but for one word or the path.
said_within() {
  local line
  while IFS= read -r line; do
    [ "${#line}" -le "$1" ] && continue
    [[ "${line//"$folder"/}" != *" "* ]] || fail "a line of more than $1 characters: '$line'"
  done <"$2"
}
asked() {  # asked FILE [ENV...]: the question on the game, declined
  local into=$1
  shift
  echo n | env "$@" "$bin/th2patch13" "$folder" >/dev/null 2>"$into" || true
}
asked "$work/wide" COLUMNS=1000
asked "$work/narrow" COLUMNS=40
asked "$work/default" -u COLUMNS
said_within 40 "$work/narrow"
echo n | COLUMNS=40 "$bin/th2patch13" --restore "$folder" >/dev/null 2>"$work/restore-narrow" || true
said_within 40 "$work/restore-narrow"
grep -q "put the game back" "$work/restore-narrow" || fail "no --restore question: $(cat "$work/restore-narrow")"
said_within 80 "$work/default"
grep -q "^.\{41,\}" "$work/wide" || fail "COLUMNS=1000 still wrapped at 40"
grep -qF "$folder" "$work/narrow" || fail "the folder's path was broken: $(cat "$work/narrow")"
# The same words in the same order, however wide.
words() { tr -s ' \n' '  ' <"$1"; }
[ "$(words "$work/narrow")" = "$(words "$work/wide")" ] || fail "wrapping changed the words: $(cat "$work/narrow")"
[ "$(words "$work/default")" = "$(words "$work/wide")" ] || fail "wrapping at 80 changed the words"
# A terminal's own width wins over COLUMNS.
script -qec "stty cols 50; echo n | COLUMNS=1000 $(printf '%q ' "$bin/th2patch13" "$folder") 2>'$work/tty-err'" \
  /dev/null >/dev/null </dev/null || true
tr -d '\r' <"$work/tty-err" >"$work/tty"
said_within 50 "$work/tty"
[ "$(words "$work/tty")" = "$(words "$work/wide")" ] || fail "wrapping on a terminal changed the words"

# "--" ends the options, so a folder may start with a dash.
(cd "$work" && "$bin/make-demo-game" -- -dash >/dev/null)
(cd "$work" && "$bin/th2patch13" --yes -- -dash >/dev/null 2>&1) || fail "a folder after -- was not installed"
[ -f "$work/-dash/patch13.pak" ] || fail "no pack in the folder given after --"

# Help and version on stdout with status 0; every bad command line gets 2 and
# a reason on stderr.
run --help
[ "$status" -eq 0 ] && grep -q "^usage: th2patch13" <<<"$out" && grep -q "Exit status" <<<"$out" || fail "--help"
run -h
[ "$status" -eq 0 ] && grep -q "^usage: th2patch13" <<<"$out" || fail "-h"
run --version
[ "$status" -eq 0 ] && grep -Eq '^th2patch13 [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed '$out'"
while IFS='|' read -r args words; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 2 ] || fail "'$args' exited $status"
  grep -q -- "$words" <<<"$err" || fail "'$args' said '$err', not '$words'"
  [ -z "$out" ] || fail "'$args' wrote to stdout"
done <<'CASES'
--bogus|unknown option --bogus
-q|unknown option -q
--yes=1|--yes takes no value
--list somewhere|--list takes no GAME_DIR
--readme somewhere|--readme takes no GAME_DIR
--list --readme|cannot be combined
one two|one GAME_DIR only
--threads 0|--threads takes a count from 1 to 64, not '0'
--threads=65|--threads takes a count from 1 to 64, not '65'
--threads x|--threads takes a count from 1 to 64, not 'x'
--threads|--threads needs a value
CASES

# --threads, and TH2_THREADS where it is not given: the same pack whatever
# the count.
"$bin/make-demo-game" "$work/one-thread" >/dev/null
"$bin/make-demo-game" "$work/env-threads" >/dev/null
run --yes --threads 1 "$work/one-thread"
[ "$status" -eq 0 ] || fail "--threads 1 exited $status: $err"
set +e
TH2_THREADS=3 "$bin/th2patch13" --yes "$work/env-threads" >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "TH2_THREADS=3 exited $status"
# A TH2_THREADS that is no count is said to be ignored, and the install goes
# on; --threads, which wins over it, leaves it unread.
"$bin/make-demo-game" "$work/bad-env-threads" >/dev/null
set +e
TH2_THREADS=abc "$bin/th2patch13" --yes "$work/bad-env-threads" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "TH2_THREADS=abc exited $status: $(cat "$work/err")"
grep -qx "th2patch13: warning: TH2_THREADS takes a count from 1 to 64, not 'abc'; it is ignored." "$work/err" ||
  fail "TH2_THREADS=abc said '$(head -3 "$work/err")'"
cmp -s "$work/bad-env-threads/patch13.pak" "$work/game/patch13.pak" || fail "TH2_THREADS=abc made another pack"
rm -rf "$work/bad-env-threads"
"$bin/make-demo-game" "$work/bad-env-threads" >/dev/null
TH2_THREADS=abc "$bin/th2patch13" --yes --threads 2 "$work/bad-env-threads" >/dev/null 2>"$work/err" ||
  fail "TH2_THREADS=abc with --threads 2 failed: $(cat "$work/err")"
! grep -q "TH2_THREADS" "$work/err" || fail "--threads 2 still warned of TH2_THREADS"
cmp -s "$work/one-thread/patch13.pak" "$work/game/patch13.pak" || fail "one thread made another pack"
cmp -s "$work/env-threads/patch13.pak" "$work/game/patch13.pak" || fail "TH2_THREADS=3 made another pack"

run --list
grep -Eq '^pack .*addon\\' <<<"$out" || fail "--list shows no pack entry"
grep -Eq '^drop .*\.scc$' <<<"$out" || fail "--list shows no dropped entry"

# --readme: the path on stdout; why no viewer opened it on stderr.
run_readme() {
  set +e
  (cd "$work" && env TEMP="$1" PATH="$2" "$bin/th2patch13" --readme >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
run_readme "$work" /nonexistent
[ "$status" -eq 0 ] || fail "--readme without a viewer exited $status"
[ "$out" = "$work/TEMP_TH2_v13_Readme.rtf" ] || fail "--readme printed '$out'"
grep -q '{\\rtf1' "$out" || fail "--readme wrote no RTF"
grep -q "readme is in $work/TEMP_TH2_v13_Readme.rtf; no viewer opened it: xdg-open is not installed" <<<"$err" ||
  fail "--readme without xdg-open said '$err'"

# A name someone planted in the temporary folder, as a file or as a link to
# another file (or to none), is never written through: the readme takes the
# next free name, and the link and what it points at stay as they were.
mkdir -p "$work/planted"
echo "not the readme" >"$work/victim"
for link in "$work/victim" "$work/made-by-the-link"; do
  rm -f "$work/planted/"*
  ln -s "$link" "$work/planted/TEMP_TH2_v13_Readme.rtf"
  echo "taken" >"$work/planted/TEMP_TH2_v13_Readme_2.rtf"
  run_readme "$work/planted" /nonexistent
  [ "$status" -eq 0 ] || fail "--readme beside a planted link exited $status: $err"
  [ "$out" = "$work/planted/TEMP_TH2_v13_Readme_3.rtf" ] || fail "--readme beside a planted link printed '$out'"
  grep -q '{\\rtf1' "$out" || fail "--readme beside a planted link wrote no RTF"
  [ "$(readlink "$work/planted/TEMP_TH2_v13_Readme.rtf")" = "$link" ] || fail "the planted link was replaced"
  [ "$(cat "$work/planted/TEMP_TH2_v13_Readme_2.rtf")" = "taken" ] || fail "the planted file was written over"
done
[ "$(cat "$work/victim")" = "not the readme" ] || fail "--readme wrote through the planted link"
[ ! -e "$work/made-by-the-link" ] || fail "--readme made a file through a dangling link"

# A viewer that finds no program for the file: its documented code, in words.
mkdir -p "$work/noprogram"
printf '#!/bin/sh\nexit 3\n' >"$work/noprogram/xdg-open"
chmod +x "$work/noprogram/xdg-open"
run_readme "$work" "$work/noprogram:$PATH"
grep -q "xdg-open found no program for RTF files" <<<"$err" || fail "a failing viewer said '$err'"

# A folder that is not there: the reason from the system.
run_readme "$work/missing" /nonexistent
[ "$status" -eq 1 ] || fail "--readme into a missing folder exited $status"
grep -q "cannot create $work/missing/TEMP_TH2_v13_Readme.rtf: No such file or directory" <<<"$err" ||
  fail "--readme into a missing folder said '$err'"

# The viewer gets the path as one argument, whatever the path holds; nothing
# in it is run by a shell.
mkdir -p "$work/viewer" "$work/it's \$(touch pwned)"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/viewer/args"\n' "$work" >"$work/viewer/xdg-open"
chmod +x "$work/viewer/xdg-open"
run_readme "$work/it's \$(touch pwned)" "$work/viewer:$PATH"
[ -z "$err" ] || fail "a working viewer left a message: $err"
[ "$(cat "$work/viewer/args")" = "$work/it's \$(touch pwned)/TEMP_TH2_v13_Readme.rtf" ] || fail "viewer got '$(cat "$work/viewer/args")'"
[ ! -e "$work/pwned" ] || fail "part of TEMP was run as a command"

# On a terminal the bar is redrawn in place on stderr (script gives a pty).
"$bin/make-demo-game" "$work/tty-game" >/dev/null
script -qec "'$bin/th2patch13' --yes '$work/tty-game' >'$work/tty-out'" "$work/typescript" >/dev/null </dev/null ||
  fail "the install on a terminal failed"
grep -q $'\r\\[#' "$work/typescript" || fail "no bar redrawn in place on a terminal"
grep -q "Happy hunting!" "$work/tty-out" || fail "no result on stdout from the terminal run"
echo "th2patch13: ok"
