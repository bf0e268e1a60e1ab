#!/usr/bin/env bash
# The front end at the edges of what the system lets it do: leftovers of an
# earlier run, folders it may not change, a full disk, long paths, the
# registry it leaves behind and symbolic links in the game folder:
# th2patch13_edges_test.sh BIN_DIR FAULT_SHIM
set -euo pipefail
bin=$(realpath "$1")
shim=$(realpath "$2")
snapshot_tree=$(realpath "$(dirname "$0")/../scripts/tree-snapshot")
work=$(mktemp -d)
cleanup() {
  chattr -R -i "$work" 2>/dev/null || true
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix HOME=$work
# The words are checked on unwrapped lines; th2patch13_cli checks the wrapping.
export COLUMNS=1000
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -p "$WINEPREFIX"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$WINEPREFIX/system.reg"
cp "$WINEPREFIX/system.reg" "$work/plain.reg"

fail() { echo "FAIL: $*"; exit 1; }

# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"

snapshot() { "$snapshot_tree" "$1"; }

# The words of a failure the install undid (in work/err): its cause (an
# extended pattern), the folder as it was, and never the advice to remove
# the game's files; nor, unless it was one, the text of a file that could
# not be written.
undone_failure() {  # undone_failure WHAT CAUSE [write]
  grep -Eq "$2" "$work/err" || fail "$1: the cause is not said: $(cat "$work/err")"
  grep -qx "Nothing was changed: the game folder is as it was." "$work/err" || fail "$1: no state line: $(cat "$work/err")"
  ! grep -q "remove all files" "$work/err" || fail "$1: told to remove the game's files: $(cat "$work/err")"
  [ "${3:-}" = write ] || ! grep -q "Could not write to files" "$work/err" ||
    fail "$1: told of permissions or a running game: $(cat "$work/err")"
}
write_error="^   Could not write to files\. Check that \(1\) you have permissions to write to the game folder"

"$bin/make-demo-game" "$work/original" >/dev/null
snapshot "$work/original" >"$work/original.list"
fresh() {
  rm -rf "${1:?}"
  mkdir -p "$(dirname "$1")"
  cp -a "$work/original" "$1"
}

# An empty attempt folder (a run killed before its journal) is no game.
mkdir -p "$work/empty/patch13.undo/1"
run --yes "$work/empty"
[ "$status" -eq 3 ] || fail "a folder holding only an empty attempt exited $status: $err"
[ ! -e "$work/empty/patch13.pak" ] || fail "a folder holding only an empty attempt was patched"

# An undo killed at each of its last steps (removing its journal, its log,
# its folders; the very last call lets go of the lock, after the undo): the
# next --restore finishes it and says so.
fresh "$work/installed"
run --yes "$work/installed"
[ "$status" -eq 0 ] || fail "the install to be restored exited $status: $err"
rm -rf "$work/game"
cp -a "$work/installed" "$work/game"
TH2_KILL_UNDER=$work/game TH2_KILL_COUNT="$work/count" LD_PRELOAD="$shim" "$bin/th2patch13" --restore --yes \
  "$work/game" >/dev/null 2>&1 </dev/null || fail "the counted --restore failed"
last=$(cat "$work/count")
for at in $(seq $((last - 4)) $((last - 1))); do
  rm -rf "$work/game"
  cp -a "$work/installed" "$work/game"
  set +e
  (TH2_KILL_UNDER=$work/game TH2_KILL_AT=$at LD_PRELOAD="$shim" "$bin/th2patch13" --restore --yes "$work/game" \
    >/dev/null 2>&1 </dev/null
    exit $?) 2>/dev/null
  set -e
  run --restore --yes "$work/game"
  [ "$status" -eq 0 ] || fail "--restore after one killed at call $at of $last exited $status: $err"
  ! grep -q "nothing to restore" <<<"$err" || fail "--restore after one killed at call $at: $err"
  snapshot "$work/game" >"$work/now"
  diff -u "$work/original.list" "$work/now" || fail "--restore after one killed at call $at: not the original game"
done

# A backup folder that cannot be removed: --restore says so rather than "as
# it was", and the next run removes it.
rm -rf "$work/game"
cp -a "$work/installed" "$work/game"
set +e
TH2_REFUSE_REMOVE=/patch13.undo LD_PRELOAD="$shim" "$bin/th2patch13" --restore --yes "$work/game" >"$work/out" \
  2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "--restore that cannot remove patch13.undo exited $status: $(cat "$work/err")"
! grep -q "as it was before the patch" "$work/out" || fail "--restore claimed all was as it was: $(cat "$work/out")"
grep -qx "  patch13.undo (Permission denied)" "$work/err" || fail "--restore did not name what stays: $(cat "$work/err")"
[ -d "$work/game/patch13.undo" ] || fail "patch13.undo went although it could not be removed"
run --restore --yes "$work/game"
[ "$status" -eq 0 ] || fail "--restore after the leftover exited $status: $err"
grep -q "an earlier undo had left its backup folder behind, empty; it is removed now" <<<"$err" ||
  fail "--restore did not say what it removed: $err"
snapshot "$work/game" >"$work/now"
diff -u "$work/original.list" "$work/now" || fail "--restore after the leftover: not the original game"
run --restore --yes "$work/game"
[ "$status" -eq 1 ] && grep -q "nothing to restore" <<<"$err" || fail "a --restore with nothing left said: $err"

# The disk fills up while the pack is written, on one thread and on several:
# the report says so, and the folder is as it was.
for threads in 1 4; do
  fresh "$work/game"
  set +e
  TH2_KILL_UNDER=$work/game TH2_FULL_AFTER=500000 TH2_FULL_FILE=patch13.pak.p13tmp LD_PRELOAD="$shim" \
    "$bin/th2patch13" --yes --threads "$threads" "$work/game" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$threads threads: an install onto a full disk exited $status: $(cat "$work/err")"
  grep -qx "(cannot write patch13.pak: No space left on device)" "$work/err" ||
    fail "$threads threads: no word of the full disk: $(cat "$work/err")"
  undone_failure "$threads threads, a full disk" \
    "^   Not enough free space: the game folder's drive ran full while the patch was written \(it needs about [0-9]+ MB there\)\."
  snapshot "$work/game" >"$work/now"
  diff -u "$work/original.list" "$work/now" || fail "$threads threads: the install onto a full disk changed the folder"
done

# A drive with too little room is refused before the first change, with
# what the patch needs and what is free.
fresh "$work/game"
set +e
TH2_KILL_UNDER=$work/game TH2_FREE_BYTES=$((2 << 20)) LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$work/game" \
  >"$work/out" 2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "an install onto a drive with 2 MB free exited $status: $(cat "$work/err")"
undone_failure "2 MB free" "^   Not enough free space: the patch needs [0-9]+ MB on the game folder's drive, and 2 MB are free there\."
snapshot "$work/game" >"$work/now"
diff -u "$work/original.list" "$work/now" || fail "the install onto a drive with 2 MB free changed the folder"

# An earlier install's journal that does not read back: refused with why,
# the folder (and that journal) left as they are.
fresh "$work/game"
mkdir -p "$work/game/patch13.undo/1"
echo "not a journal" >"$work/game/patch13.undo/1/journal"
snapshot "$work/game" >"$work/before"
run --yes "$work/game"
[ "$status" -eq 1 ] || fail "an install beside a damaged journal exited $status: $err"
undone_failure "a damaged journal" \
  "^   An unfinished earlier install was found in this folder, and it could not be undone: the install journal patch13\.undo\\\\1\\\\journal is damaged: line 1: "
snapshot "$work/game" >"$work/now"
diff -u "$work/before" "$work/now" || fail "the install beside a damaged journal changed the folder"

# A changed folder the undo cannot give back: the changes left are named,
# and only then is the player told to clear the folder by hand.
fresh "$work/game"
set +e
TH2_KILL_UNDER=$work/game TH2_FULL_AFTER=500000 TH2_FULL_FILE=patch13.pak.p13tmp TH2_REFUSE_REMOVE=patch13.pak.p13tmp \
  LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$work/game" >"$work/out" 2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "an install whose undo fails exited $status: $(cat "$work/err")"
grep -qx "The changes could not all be undone. What is left where:" "$work/err" ||
  fail "an undo that failed did not say what is left: $(cat "$work/err")"
grep -q "remove all files from the directory you installed TH2 into" "$work/err" ||
  fail "a folder left changed got no advice: $(cat "$work/err")"
! grep -q "Nothing was changed" "$work/err" || fail "a folder left changed was called unchanged: $(cat "$work/err")"

# A folder or file the install may not change: the reason is the system's
# for that call. Root is not held back by modes, so there it is made
# immutable; protect PATH prints the system's words.
protect() {
  if [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$1" && echo "Permission denied"
  elif chattr +i "$1" 2>/dev/null; then
    echo "Operation not permitted"
  else
    return 1
  fi
}
unprotect() {
  chattr -i "$1" 2>/dev/null || true
  chmod u+w "$1"
}
fresh "$work/game"
if reason=$(protect "$work/game/data/bindata"); then
  for target in data/bindata thold.exe; do
    [ "$target" = thold.exe ] && { unprotect "$work/game/data/bindata"; protect "$work/game/thold.exe" >/dev/null; }
    snapshot "$work/game" >"$work/before"
    run --yes "$work/game"
    [ "$status" -eq 1 ] || fail "an install with $target protected exited $status: $err"
    grep -Eq "cannot rename ${target//\//\\\\}.* to patch13\.undo\\\\1\\\\[0-9]+: $reason" <<<"$err" ||
      fail "an install with $target protected did not say '$reason': $err"
    undone_failure "$target protected" "$write_error" write
    grep -Eq "^(What failed: |\()cannot rename ${target//\//\\\\}.*: $reason(\.|\))$" <<<"$err" ||
      fail "$target protected: the file is not named with why: $err"
    snapshot "$work/game" >"$work/now"
    diff -u "$work/before" "$work/now" || fail "the install with $target protected changed the folder"
  done
  unprotect "$work/game/thold.exe"
  # The whole game folder: not even the lock file can be made.
  protect "$work/game" >/dev/null
  run --yes "$work/game"
  unprotect "$work/game"
  [ "$status" -eq 1 ] || fail "an install into a read-only game folder exited $status: $err"
  undone_failure "a read-only game folder" "$write_error" write
  grep -qx "What failed: cannot lock the folder (patch13.lock): $reason." <<<"$err" ||
    fail "a read-only game folder: the lock file is not named with why: $err"
  # An undo that cannot put a file back says why, and the next one finishes.
  run --yes "$work/game"
  [ "$status" -eq 0 ] || fail "the install to be restored exited $status: $err"
  protect "$work/game/data/bindata" >/dev/null
  run --restore --yes "$work/game"
  [ "$status" -eq 1 ] || fail "--restore into a protected folder exited $status: $err"
  grep -Eq "data\\\\bindata\\\\.* could not be put back: it is still at patch13\.undo\\\\1\\\\[0-9]+ \($reason\)" <<<"$err" ||
    fail "--restore into a protected folder did not say '$reason': $err"
  unprotect "$work/game/data/bindata"
  run --restore --yes "$work/game"
  [ "$status" -eq 0 ] || fail "--restore after the folder was writable again exited $status: $err"
  snapshot "$work/game" >"$work/now"
  diff -u "$work/original.list" "$work/now" || fail "--restore after a protected folder: not the original game"
else
  echo "note: no folder could be made read-only here; the protected folder is not tested"
fi

# The game's names must fit 272 characters with the folder; the temporary
# names beside them are longer, but only the system's limit holds for them.
# A folder of N characters below $work.
long_folder() {
  local path=$work/long
  while [ $((${#path} + 1)) -lt "$1" ]; do
    local part=$(($1 - ${#path} - 1))
    [ "$part" -le 100 ] || part=100
    path=$path/$(printf 'd%.0s' $(seq "$part"))
  done
  [ ${#path} -eq "$1" ] || fail "no folder of $1 characters made: ${#path}"
  echo "$path"
}
longest=$("$bin/th2patch13" --list | awk '$1 == "disk" { if (length($NF) > n) n = length($NF) } END { print n }')
# path_limit CASE LONGEST PATTERN: a folder where the longest path the install
# forms for the game, of LONGEST characters, has 272 installs and restores;
# one a character longer is refused, naming the path (PATTERN).
path_limit() {
  local fits
  fits=$(long_folder $((272 - 1 - $2)))
  fresh "$fits"
  # Without the files the install retires (their ".old" names are longer)
  # the payload's longest path is the longest.
  [ "$1" = whole ] || rm "$fits"/{MPVehicles,StratStarting}.txt "$fits"/data/missions/{Multiplayer/*/*.thm,instant/HILOI/hilo.bmp}
  run --yes "$fits"
  [ "$status" -eq 0 ] || fail "$1: a folder whose longest path has 272 characters exited $status: $err"
  run --restore --yes "$fits"
  [ "$status" -eq 0 ] || fail "$1: --restore in the longest folder that fits exited $status: $err"
  mv "$fits" "$fits"d
  run --yes "$fits"d
  [ "$status" -eq 1 ] || fail "$1: a folder one character too long exited $status: $err"
  grep -Eq "too long: $3 would be 273 characters long in it, and at most 272 are possible" <<<"$err" ||
    fail "$1: a folder one character too long said: $err"
  undone_failure "$1: a folder one character too long" "^   The game folder's path is too long: "
  rm -rf "$fits"d
}
path_limit payload "$longest" "data\\\\.{$((longest - 5))}"
path_limit whole 49 'data\\missions\\Multiplayer\\tunnels\\tunnels_thm\.old'

# --restore gives back system.reg as it was: a key the install added goes
# with its value, one that held other values before keeps them.
reg=$WINEPREFIX/system.reg
{
  cat "$work/plain.reg"
  printf '\n[Software\\\\Veldrane\\\\Tarnhold II] 1700000000\n#time=1d9a\n"Language"="English"\n'
} >"$work/other-value.reg"
for before in plain other-value; do  # plain: as it was before every run above
  cp "$work/$before.reg" "$reg"
  fresh "$work/game"
  run --yes "$work/game"
  [ "$status" -eq 0 ] || fail "$before: install exited $status: $err"
  grep -q Install121Dir "$reg" || fail "$before: the install recorded no folder"
  run --restore --yes "$work/game"
  [ "$status" -eq 0 ] || fail "$before: --restore exited $status: $err"
  diff -u "$work/$before.reg" "$reg" || fail "$before: --restore did not give back system.reg as it was"
done

# Symbolic links in the game folder: the install, its undo and the recovery
# never follow one below the folder. A link where a file or folder is
# expected is moved aside as it is, the player's own links come back as
# links, and a link in the backup folder is damage.
crc() { printf '%s' "$1" | gzip -c | tail -c8 | head -c4 | od -An -tx4 | tr -d ' ' | tr a-f A-F; }
# Adds a record (its fields after the CRC) to a journal just before "done".
add_record() {
  local line
  line=$(printf '%s\t%s' "$(crc "$2")" "$2")
  LINE=$line awk -F '\t' '$2 == "done" { print ENVIRON["LINE"] } { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}
# unchanged LIST DIR WHY: DIR is as LIST has it, or the test fails saying WHY.
unchanged() {
  snapshot "$2" >"$work/now"
  diff -u "$1" "$work/now" || fail "$3"
}
kept_folder() { (cd "$1" && ls -d patch13.kept_* 2>/dev/null) || true; }

game=$work/game
outside=$work/outside

# A journal naming a file behind a link to a folder outside: the undo moves
# the link aside as it is, and the read-only file out there stays.
fresh "$game"
run --yes "$game"
[ "$status" -eq 0 ] || fail "the install exited $status: $err"
rm -rf "$outside" && mkdir -p "$outside"
printf 'not the game'"'"'s' >"$outside/victim"
chmod a-w "$outside/victim"
ln -s "$outside" "$game/outlink"
add_record "$game/patch13.undo/1/journal" \
  "$(printf 'file\toutlink\\victim\toutlink\\victim.p13tmp\t%s\t%s' "$(stat -c %s "$outside/victim")" \
    "$(crc "$(cat "$outside/victim")")")"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore with a record behind a link exited $status: $err"
[ "$(stat -c %a "$outside/victim" 2>&1)" = 444 ] && [ "$(cat "$outside/victim")" = "not the game's" ] ||
  fail "the file behind the link was changed: $(ls -l "$outside")"
grep -qx '  outlink' <<<"$out" || fail "--restore did not list the link it kept: $out"
kept=$(kept_folder "$game")
[ "$(readlink "$game/$kept/outlink")" = "$outside" ] || fail "the link was not kept as it was"
rm -r "${game:?}/${kept:?}"
rm -f "$game/outlink"
unchanged "$work/original.list" "$game" "--restore with a record behind a link: not the original game"

# A link in the backup folder, where no install puts one: --restore (and the
# next install, which recovers first) refuse it as damage and change nothing,
# here or where it points.
for where in attempt top entry; do
  fresh "$game"
  run --yes "$game"
  [ "$status" -eq 0 ] || fail "$where: the install exited $status: $err"
  rm -rf "$outside"
  case "$where" in
    attempt)  # the attempt folder itself, its journal and files outside
      cp -a "$game/patch13.undo/1" "$outside"
      rm -r "$game/patch13.undo/1"
      ln -s "$outside" "$game/patch13.undo/1"
      name='patch13.undo\1' ;;
    top)  # the backup folder itself
      cp -a "$game/patch13.undo" "$outside"
      rm -r "$game/patch13.undo"
      ln -s "$outside" "$game/patch13.undo"
      name='patch13.undo' ;;
    entry)  # a backed-up file no record moved there
      mkdir -p "$outside" && echo "out there" >"$outside/file"
      ln -s "$outside/file" "$game/patch13.undo/1/99"
      name='patch13.undo\1\99' ;;
  esac
  snapshot "$outside" >"$work/outside-before"
  snapshot "$game" >"$work/before"
  for command in --restore --yes; do
    [ "$command" = --yes ] && run --yes "$game" || run --restore --yes "$game"
    [ "$status" -eq 1 ] || fail "$where: $command with a link in the backup folder exited $status: $err"
    grep -Fq "the backup folder is damaged: $name is a symbolic link, and no install puts one there" <<<"$err" ||
      fail "$where: $command did not name the link: $err"
    unchanged "$work/before" "$game" "$where: $command with a link in the backup folder changed the game"
    unchanged "$work/outside-before" "$outside" "$where: $command changed what the link points to"
  done
done

# A folder the install created, replaced since by a link to the player's own
# files elsewhere: the undo moves the link aside and touches nothing there.
fresh "$game"
run --yes "$game"
[ "$status" -eq 0 ] || fail "the install exited $status: $err"
rm -rf "$outside"
cp -a "$game/addon/missions" "$outside"
echo "the player's own" >"$outside/mine.txt"
rm -r "$game/addon/missions"
ln -s "$outside" "$game/addon/missions"
snapshot "$outside" >"$work/outside-before"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore with a created folder now a link exited $status: $err"
grep -qx '  addon\\missions' <<<"$out" || fail "--restore did not list the link it kept: $out"
unchanged "$work/outside-before" "$outside" "--restore changed the files behind the link"
kept=$(kept_folder "$game")
[ "$(readlink "$game/$kept/addon/missions")" = "$outside" ] || fail "the link was not kept as it was"
rm -r "${game:?}/${kept:?}"
unchanged "$work/original.list" "$game" "--restore with a created folder now a link: not the original game"

# The player's links where the install moves things, one at a time: a
# relative link among the loose meshes (moved into the backup, where it
# dangles), a link to a folder of meshes elsewhere (never walked into), a
# link in a folder set aside, and dangling links at names the install
# writes (never written through). Each comes back as it was, and nothing it
# points to is touched.
while read -r name target; do
  fresh "$game"
  rm -rf "$outside" && mkdir -p "$outside/meshes" "$outside/mods"
  echo "a mesh elsewhere" >"$outside/meshes/far.msh"
  echo "a mod elsewhere" >"$outside/mods/mod.cfg"
  echo "shared" >"$game/data/shared.bin"
  ln -s "${target/OUTSIDE/$outside}" "$game/$name"
  snapshot "$game" >"$work/before"
  snapshot "$outside" >"$work/outside-before"
  run --yes "$game"
  [ "$status" -eq 0 ] || fail "$name: the install exited $status: $err"
  unchanged "$work/outside-before" "$outside" "$name: the install changed what the link points to"
  run --restore --yes "$game"
  [ "$status" -eq 0 ] || fail "$name: --restore exited $status: $err"
  unchanged "$work/before" "$game" "$name: --restore did not give back the game and its link as they were"
  unchanged "$work/outside-before" "$outside" "$name: --restore changed what the link points to"
done <<'EOF'
data/bindata/player.msh ../shared.bin
data/bindata/elsewhere OUTSIDE/meshes
addon/linked OUTSIDE/mods
patch13.pak OUTSIDE/pack
readme13.txt.p13tmp OUTSIDE/readme
EOF

# A folder the payload writes into is a link: the install refuses before it
# writes there, and the folder is as it was.
fresh "$game"
rm -rf "$outside"
mkdir -p "$game/data/shell"
mv "$game/data/shell" "$outside"
ln -s "$outside" "$game/data/shell"
snapshot "$game" >"$work/before"
snapshot "$outside" >"$work/outside-before"
run --yes "$game"
[ "$status" -eq 1 ] || fail "an install through a linked folder exited $status: $err"
grep -Fq 'a symbolic link stands where the folder data\shell goes, and the install does not follow links' <<<"$err" ||
  fail "the install through a linked folder did not say why: $err"
grep -qx "Nothing was changed: the game folder is as it was." <<<"$err" || fail "no state line: $err"
unchanged "$work/before" "$game" "the install through a linked folder changed the game"
unchanged "$work/outside-before" "$outside" "the install wrote through the linked folder"

# The game folder itself given as a link is the player's choice.
fresh "$game"
ln -s "$game" "$work/game-link"
run --yes "$work/game-link"
[ "$status" -eq 0 ] || fail "an install into a game folder given as a link exited $status: $err"
run --restore --yes "$work/game-link"
[ "$status" -eq 0 ] || fail "--restore of a game folder given as a link exited $status: $err"
unchanged "$work/original.list" "$game" "the game folder given as a link: not the original game"
echo "th2patch13 at the edges: ok"
