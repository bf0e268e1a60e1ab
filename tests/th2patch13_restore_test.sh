#!/usr/bin/env bash
# The Linux front end's way back and its check, and what it says when an
# install fails: th2patch13_restore_test.sh BIN_DIR KILL_SHIM
set -euo pipefail
bin=$(realpath "$1")
shim=$(realpath "$2")
# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"
scratch_with_registry
# The words are checked on unwrapped lines; th2patch13_cli checks the wrapping.
export COLUMNS=1000

# Every name with its type, mode and size, and every file's MD5.
snapshot() {
  (cd "$1" && {
    find . -mindepth 1 -printf '%y %m %s %p\n' | sort
    find . -type f -print0 | sort -z | xargs -0 -r md5sum
  })
}

game=$work/game
"$bin/make-demo-game" "$game" >/dev/null
snapshot "$game" >"$work/original"

# A game never patched: one line that says so, exit 1, nothing looked at
# beyond it.
run --verify "$game"
[ "$status" -eq 1 ] || fail "--verify of an unpatched game exited $status"
[ "$out" = "Patch 1.3 is not installed in $game: it holds no version marker, no patch13.pak and no install to undo." ] ||
  fail "--verify of an unpatched game said '$out'"

# A failed install changes nothing, and says so.
mkdir "$game/readme13.txt"
snapshot "$game" >"$work/before"
run --yes "$game"
[ "$status" -eq 1 ] || fail "an install with a folder in a file's place exited $status"
grep -q "a folder stands where the file readme13.txt goes" <<<"$err" || fail "no reason for the failure: $err"
grep -qx "Nothing was changed: the game folder is as it was." <<<"$err" || fail "no state line: $err"
snapshot "$game" >"$work/now"
diff -u "$work/before" "$work/now" || fail "the failed install changed the folder"
rmdir "$game/readme13.txt"

# Too large a file for the process's limit is a write error, undone.
set +e
(ulimit -f 200 && exec "$bin/th2patch13" --yes "$game") >"$work/out" 2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "an install over the file-size limit exited $status: $(cat "$work/err")"
grep -qx "Nothing was changed: the game folder is as it was." "$work/err" || fail "no state line after the limit"
snapshot "$game" >"$work/now"
diff -u "$work/original" "$work/now" || fail "the install over the file-size limit changed the folder"

# SIGTERM, SIGHUP and SIGINT half-way: exit 130, undone.
cp -a "$game" "$work/counted"
TH2_KILL_UNDER=$work/counted TH2_KILL_COUNT="$work/count" LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$work/counted" \
  >/dev/null 2>&1 || fail "the counted install failed"
half=$(($(cat "$work/count") / 2))
for signal in TERM HUP INT; do
  set +e
  TH2_KILL_UNDER=$game TH2_KILL_AT=$half TH2_KILL_SIGNAL=$(kill -l "$signal") LD_PRELOAD="$shim" \
    "$bin/th2patch13" --yes "$game" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  set -e
  [ "$status" -eq 130 ] || fail "SIG$signal half-way exited $status: $(cat "$work/err")"
  grep -q "Interrupted: the install was stopped." "$work/err" || fail "SIG$signal: no word of the interruption"
  ! grep -q "could not be written\|remove all files" "$work/err" || fail "SIG$signal: told of another cause: $(cat "$work/err")"
  grep -qx "Nothing was changed: the game folder is as it was." "$work/err" || fail "SIG$signal: no state line"
  snapshot "$game" >"$work/now"
  diff -u "$work/original" "$work/now" || fail "SIG$signal half-way changed the folder"
done

# A killed install: --verify notices it, the next install undoes it first.
set +e
(TH2_KILL_UNDER=$game TH2_KILL_AT=$half LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$game" >/dev/null 2>&1 </dev/null
  exit $?) 2>/dev/null
status=$?
set -e
[ "$status" -eq 137 ] || fail "the install to be killed exited $status"
run --verify "$game"
[ "$status" -eq 1 ] || fail "--verify of a killed install exited $status"
grep -q "holds an install that did not finish" <<<"$err" || fail "--verify did not notice the killed install: $err"

# --verify: all well after an install.
registry_before=$(grep Install121Dir "$WINEPREFIX/system.reg")
run --yes "$game"
[ "$status" -eq 0 ] || fail "install exited $status: $err"
grep -q "An unfinished earlier install was found and undone before this one." <<<"$err" ||
  fail "the install after the kill did not say it undid it: $err"
run --verify "$game"
[ "$status" -eq 0 ] || fail "--verify of a clean install exited $status: $out"
grep -q "checked: all as the payload has them." <<<"$out" || fail "--verify said '$out'"

# One byte of a pack entry and one of a disk file changed: both named, and
# nothing else.
read -r offset _ < <("$bin/pakls" "$game/patch13.pak" | awk '$5 == "units.cfg" { print $1 }')
printf '\x55' | dd of="$game/patch13.pak" bs=1 seek=$((offset + 100)) conv=notrunc status=none
printf '\x55' | dd of="$game/readme13.txt" bs=1 seek=10 conv=notrunc status=none
run --verify "$game"
[ "$status" -eq 1 ] || fail "--verify of a changed install exited $status"
[ "$(grep -c '^pack: \|^differs: \|^missing: ' <<<"$out")" -eq 2 ] || fail "--verify did not name exactly two: $out"
grep -qx "pack: differs units.cfg (.*)" <<<"$out" || fail "--verify missed the pack entry: $out"
grep -qx 'differs: readme13.txt' <<<"$out" || fail "--verify missed the disk file: $out"
rm "$game/data/shell/s00/screen00.ui"
run --verify "$game"
[ "$status" -eq 1 ] || fail "--verify with a file removed exited $status"
grep -qx 'missing: data\\shell\\s00\\screen00.ui' <<<"$out" || fail "--verify missed the removed file: $out"
grep -q "3 missing or different" <<<"$out" || fail "--verify's count: $out"

# A second install mends it (the damaged files go into its backup).
run --yes "$game"
run --verify "$game"
[ "$status" -eq 0 ] || fail "--verify after the second install exited $status: $out"

# Pack and markers gone, the backup folder still there: a damaged patch,
# listed as such, not taken for an unpatched game.
cp -a "$game" "$work/damaged"
rm "$work/damaged/patch13.pak" "$work/damaged/"{addon,saved,logs}"/TH2_v13 DoreduDari1.txt"
run --verify "$work/damaged"
[ "$status" -eq 1 ] || fail "--verify of a patch without pack and markers exited $status"
grep -qx 'missing: patch13.pak' <<<"$out" || fail "--verify did not list the missing pack: $out"
grep -qx 'missing: saved\\TH2_v13 DoreduDari1.txt' <<<"$out" || fail "--verify did not list a missing marker: $out"
rm -r "$work/damaged"

# --restore with new saved games and mods: the original tree comes back, the
# new files are kept aside and listed, the registry is as it was.
echo "a new saved game" >"$game/saved/game03.sav"
mkdir -p "$game/addon/newmod"
echo "a new mod" >"$game/addon/newmod/mod.cfg"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore exited $status: $err"
grep -q "as it was before the patch (2 installs undone)" <<<"$out" || fail "--restore said '$out'"
grep -qx '  saved\\game03.sav' <<<"$out" || fail "--restore did not list the new saved game: $out"
grep -qx '  addon\\newmod\\mod.cfg' <<<"$out" || fail "--restore did not list the new mod: $out"
kept=$(cd "$game" && ls -d patch13.kept_*)
[ "$(cat "$game/$kept/saved/game03.sav")" = "a new saved game" ] || fail "the new saved game was not kept"
[ "$(cat "$game/$kept/addon/newmod/mod.cfg")" = "a new mod" ] || fail "the new mod was not kept"
mv "$game/$kept" "$work/kept"
snapshot "$game" >"$work/now"
diff -u "$work/original" "$work/now" || fail "--restore did not give back the original tree"
[ "$(grep Install121Dir "$WINEPREFIX/system.reg")" = "$registry_before" ] || fail "--restore left the registry changed"

run --restore --yes "$game"
[ "$status" -eq 1 ] || fail "a second --restore exited $status"
grep -q "nothing to restore" <<<"$err" || fail "a second --restore said '$err'"
run --verify "$game"
[ "$status" -eq 1 ] && grep -q "^Patch 1.3 is not installed in " <<<"$out" || fail "--verify after --restore said '$out'"

# Without --yes it asks first.
run --yes "$game"
set +e
echo n | "$bin/th2patch13" --restore "$game" >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 4 ] || fail "declining --restore exited $status"
grep -q "put the game back as it was before it?" "$work/err" || fail "no question before --restore"

# A relative GAME_DIR is recorded as an absolute path.
grep -q "game" "$WINEPREFIX/system.reg" || fail "the install recorded no folder"
run --restore --yes "$game"
(cd "$work" && "$bin/th2patch13" --yes game >"$work/out" 2>"$work/err") || fail "the install into a relative GAME_DIR failed: $(cat "$work/err")"
grep -F -q "$(basename "$work")"'\\game"' "$WINEPREFIX/system.reg" ||
  fail "a relative GAME_DIR was not recorded as an absolute path: $(grep Install121Dir "$WINEPREFIX/system.reg")"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore of the relative install exited $status: $err"

# A pack the player changed since the install (a mod packed into it) is
# kept aside and listed by --restore, never deleted.
run --yes "$game"
printf 'a mod the player packed in' >>"$game/patch13.pak"
cp "$game/patch13.pak" "$work/changed.pak"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore with a changed pack exited $status: $err"
grep -qx '  patch13.pak' <<<"$out" || fail "--restore did not list the changed pack: $out"
kept=$(cd "$game" && ls -d patch13.kept_*)
cmp -s "$game/$kept/patch13.pak" "$work/changed.pak" || fail "the changed pack was not kept as it was"
rm -r "${game:?}/$kept"
snapshot "$game" >"$work/now"
diff -u "$work/original" "$work/now" || fail "--restore with a changed pack did not give back the original tree"

# The journal of an older install recorded the pack once, before its bytes,
# without size and CRC ("-"): it still restores, deleting the pack as it did.
crc() { printf '%s' "$1" | gzip -c | tail -c8 | head -c4 | od -An -tx4 | tr -d ' ' | tr a-f A-F; }
run --yes "$game"
journal=$game/patch13.undo/1/journal
while IFS= read -r line; do
  body=${line#*$'\t'}
  case "$body" in
    stage$'\t'patch13.pak$'\t'*)
      body=$'file\tpatch13.pak\t'${body##*$'\t'}$'\t-\t-'
      printf '%s\t%s\n' "$(crc "$body")" "$body" ;;
    file$'\t'patch13.pak$'\t'*) ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$journal" >"$work/older-journal"
grep -q $'\tfile\tpatch13.pak\tpatch13.pak.p13tmp\t-\t-$' "$work/older-journal" || fail "no older pack record made"
cp "$work/older-journal" "$journal"
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore of an older journal exited $status: $err"
snapshot "$game" >"$work/now"
diff -u "$work/original" "$work/now" || fail "--restore of an older journal did not give back the original tree"
echo "th2patch13 restore and verify: ok"
