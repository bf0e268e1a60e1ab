#!/usr/bin/env bash
# Every program's output, as a user runs it: what it prints when standard
# output cannot be written, and what it does with a target that is no file
# of its own to replace. tool_output_test.sh BIN_DIR
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work

fail() { echo "FAIL: $*"; exit 1; }

# A game, its pack and an archive for the programs to read.
"$bin/make-demo-game" "$work/game" >/dev/null
"$bin/th2patch13" --yes "$work/game" >/dev/null 2>&1 </dev/null || fail "the install failed"
pack=$work/game/patch13.pak
mkdir "$work/tree"
echo "a small file" >"$work/tree/one.txt"
"$bin/acepack" create "$work/tree.ace" "$work/tree" || fail "acepack create failed"

# Standard output on a full disk: each program says so and exits 1, whatever
# it was asked to print.
while read -r program args; do
  [ -n "$program" ] || continue
  rm -rf "$work/made"
  set +e
  # shellcheck disable=SC2086
  (cd "$work" && eval "'$bin/$program' $args") >/dev/full 2>"$work/err" </dev/null
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$program $args >/dev/full exited $status"
  grep -qx "$program: cannot write standard output: No space left on device" "$work/err" ||
    fail "$program $args >/dev/full said '$(cat "$work/err")'"
done <<CASES
th2patch13 --help
th2patch13 --version
th2patch13 --list
th2patch13 --verify game
acepack --help
acepack --version
acepack list tree.ace
acepack test tree.ace
pakls game/patch13.pak
pakls --check game/patch13.pak
pakls --extract game/patch13.pak made
pakls --version
make-demo-tree made
make-demo-tree --help
make-demo-game made
make-demo-game --version
embed-payload --help
CASES

# Closed, standard output and error are the null device: the work is done
# and counts as done.
for command in "acepack list tree.ace" "pakls --check game/patch13.pak" "make-demo-tree made" \
  "embed-payload tree.ace made.cpp"; do
  rm -rf "$work/made"
  (cd "$work" && eval "'$bin/'$command" <&- >&- 2>&-) || fail "$command with closed streams failed"
done
grep -q kPayloadChecksum "$work/made.cpp" || fail "embed-payload with closed streams wrote no source"

# What stands at `path`, never followed nor opened: a link's target, a
# fifo, or a file's permissions and checksum.
describe() {
  if [ -L "$1" ]; then
    echo "link to $(readlink "$1")"
  elif [ -p "$1" ]; then
    echo fifo
  else
    echo "$(stat -c %a "$1") $(md5sum <"$1")"
  fi
}

# A target that is a link to a file elsewhere, a fifo or a read-only file is
# left as it is, and so is the file the link leads to: the program exits 1
# and leaves nothing beside the target that it would not write anyway. A fifo is held open for
# reading, so that a program writing into it would not block.
mkdir "$work/elsewhere"
while IFS='|' read -r kind target why command; do
  dir=$work/case
  rm -rf "$dir"
  mkdir -p "$dir/made"
  echo "not to be written" >"$work/elsewhere/victim"
  path=$dir/$target
  case $kind in
    link) ln -s "$work/elsewhere/victim" "$path" ;;
    fifo) mkfifo "$path" && exec 3<>"$path" ;;
    read-only) echo "kept as it is" >"$path" && chmod 444 "$path" ;;
  esac
  before=$(describe "$path")
  set +e
  (cd "$dir" && eval "timeout 20 '$bin/'$command") >/dev/null 2>"$work/err" </dev/null
  status=$?
  set -e
  [ "$kind" != fifo ] || exec 3<&-
  [ "$status" -eq 1 ] || fail "$command over a $kind exited $status"
  grep -q "cannot replace $target: $why" "$work/err" || fail "$command over a $kind said '$(cat "$work/err")'"
  [ "$(describe "$path")" = "$before" ] || fail "$command changed the $kind it met"
  [ "$(cat "$work/elsewhere/victim")" = "not to be written" ] || fail "$command wrote through the link"
  # Beside the target only names the same command writes into an empty folder.
  ref=$work/reference
  rm -rf "$ref"
  mkdir -p "$ref/made"
  (cd "$ref" && eval "'$bin/'$command") >/dev/null 2>&1 </dev/null || fail "$command failed in an empty folder"
  extra=$(comm -23 <(ls -A "$(dirname "$path")" | sort) <(ls -A "$ref/$(dirname "$target")" | sort))
  [ -z "$extra" ] || fail "$command left $extra beside $target"
done <<CASES
link|made/readme.txt|a symbolic link|pakls --extract $pack made
fifo|made/readme.txt|not a regular file|pakls --extract $pack made
read-only|made/readme.txt|read-only|pakls --extract $pack made
link|made/thold.exe|a symbolic link|make-demo-tree made
fifo|made/thold.exe|not a regular file|make-demo-tree made
link|made/thold.exe|a symbolic link|make-demo-game made
fifo|made/data.pak|not a regular file|make-demo-game made
link|out.cpp|a symbolic link|embed-payload $work/tree.ace out.cpp
fifo|out.cpp|not a regular file|embed-payload $work/tree.ace out.cpp
read-only|out.cpp|read-only|embed-payload $work/tree.ace out.cpp
CASES

# A file of the program's own is replaced whole, with its permissions.
echo "an older source" >"$work/out.cpp"
chmod 640 "$work/out.cpp"
"$bin/embed-payload" "$work/tree.ace" "$work/out.cpp" || fail "embed-payload over its own file failed"
grep -q kPayloadChecksum "$work/out.cpp" || fail "embed-payload did not replace its file"
[ "$(stat -c %a "$work/out.cpp")" = 640 ] || fail "embed-payload changed the file's permissions"
echo "tool output: ok"
