#!/usr/bin/env bash
# Symbolic links in the game folder: the install, its undo and the recovery
# never follow one below the folder. A link where a file or folder is
# expected is moved aside as it is, the player's own links come back as
# links, and a link in the backup folder is damage:
# th2patch13_links_test.sh BIN_DIR
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
mkdir -p "$WINEPREFIX"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$WINEPREFIX/system.reg"

fail() { echo "FAIL: $*"; exit 1; }

# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"

# Every name with its type, mode and size, where each link points, and
# every file's MD5.
snapshot() {
  (cd "$1" && {
    find . -mindepth 1 ! -path './patch13.undo/*/journal' -printf '%y %m %s %p -> %l\n' | sort
    find . -type f ! -path './patch13.undo/*/journal' -print0 | sort -z | xargs -0 -r md5sum
  }) | sed -E 's/_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{4}/_<time>/g'
}
crc() { printf '%s' "$1" | gzip -c | tail -c8 | head -c4 | od -An -tx4 | tr -d ' ' | tr a-f A-F; }
# Adds a record (its fields after the CRC) to a journal just before "done".
add_record() {
  local line
  line=$(printf '%s\t%s' "$(crc "$2")" "$2")
  LINE=$line awk -F '\t' '$2 == "done" { print ENVIRON["LINE"] } { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}
kept_folder() { (cd "$1" && ls -d patch13.kept_* 2>/dev/null) || true; }

"$bin/make-demo-game" "$work/original" >/dev/null
fresh() {
  chmod -R u+w "$1" 2>/dev/null || true
  rm -rf "${1:?}"
  cp -a "$work/original" "$1"
}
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
snapshot "$game" >"$work/now"
diff -u <(snapshot "$work/original") "$work/now" || fail "--restore with a record behind a link: not the original game"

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
    snapshot "$game" >"$work/now"
    diff -u "$work/before" "$work/now" || fail "$where: $command with a link in the backup folder changed the game"
    snapshot "$outside" >"$work/now"
    diff -u "$work/outside-before" "$work/now" || fail "$where: $command changed what the link points to"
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
snapshot "$outside" >"$work/now"
diff -u "$work/outside-before" "$work/now" || fail "--restore changed the files behind the link"
kept=$(kept_folder "$game")
[ "$(readlink "$game/$kept/addon/missions")" = "$outside" ] || fail "the link was not kept as it was"
rm -r "${game:?}/${kept:?}"
snapshot "$game" >"$work/now"
diff -u <(snapshot "$work/original") "$work/now" || fail "--restore with a created folder now a link: not the original game"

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
  snapshot "$outside" >"$work/now"
  diff -u "$work/outside-before" "$work/now" || fail "$name: the install changed what the link points to"
  run --restore --yes "$game"
  [ "$status" -eq 0 ] || fail "$name: --restore exited $status: $err"
  snapshot "$game" >"$work/now"
  diff -u "$work/before" "$work/now" || fail "$name: --restore did not give back the game and its link as they were"
  snapshot "$outside" >"$work/now"
  diff -u "$work/outside-before" "$work/now" || fail "$name: --restore changed what the link points to"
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
snapshot "$game" >"$work/now"
diff -u "$work/before" "$work/now" || fail "the install through a linked folder changed the game"
snapshot "$outside" >"$work/now"
diff -u "$work/outside-before" "$work/now" || fail "the install wrote through the linked folder"

# The game folder itself given as a link is the player's choice.
fresh "$game"
ln -s "$game" "$work/game-link"
run --yes "$work/game-link"
[ "$status" -eq 0 ] || fail "an install into a game folder given as a link exited $status: $err"
run --restore --yes "$work/game-link"
[ "$status" -eq 0 ] || fail "--restore of a game folder given as a link exited $status: $err"
snapshot "$game" >"$work/now"
diff -u <(snapshot "$work/original") "$work/now" || fail "the game folder given as a link: not the original game"
echo "th2patch13 links: ok"
