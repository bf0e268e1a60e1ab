#!/usr/bin/env bash
# Installing over a patched game: what already holds the payload's bytes is
# neither backed up nor written again, what differs is, a nearly full disk
# takes a reinstall that changes nothing, a kill during a reinstall leaves a
# folder the next run finishes, and --restore still gives back the original
# game: th2patch13_reinstall_test.sh BIN_DIR KILL_SHIM
set -euo pipefail
bin=$(realpath "$1")
shim=$(realpath "$2")
snapshot_tree=$(realpath "$(dirname "$0")/../scripts/tree-snapshot")
# shellcheck source=th2patch13_run.sh
. "$(dirname "$0")/th2patch13_run.sh"
scratch_with_registry
# The words are checked on unwrapped lines; th2patch13_cli checks the wrapping.
export COLUMNS=1000

snapshot() { "$snapshot_tree" "$1"; }
# The files the backup holds (not the journals), with their content.
backup() { (cd "$1/patch13.undo" && find . -type f ! -name journal -print0 | sort -z | xargs -0 -r md5sum); }
# The pack's identity on the disk: a pack written again is a new file.
pack_id() { stat -c '%i %Y %s' "$1/patch13.pak"; }
# The state a reinstall that changed nothing may differ in: its journal.
without_journals() { grep -v '^journal \|^d [0-9]* [0-9]* ./patch13.undo/[0-9]*$' "$1"; }

"$bin/make-demo-game" "$work/original" >/dev/null
snapshot "$work/original" >"$work/original.list"
fresh() {
  rm -rf "${1:?}"
  cp -a "$work/original" "$1"
}
disk_files=$("$bin/th2patch13" --list | awk '$1 == "disk"' | wc -l)
pack_entries=$("$bin/th2patch13" --list | awk '$1 == "pack"' | wc -l)
payload_bytes=$("$bin/th2patch13" --list | awk '$1 == "disk" || $1 == "pack" { n += $2 } END { print n }')
[ "$disk_files" -gt 1 ] && [ "$pack_entries" -gt 1 ] || fail "the payload lists $disk_files disk files, $pack_entries pack entries"

game=$work/game
fresh "$game"
run --yes "$game"
[ "$status" -eq 0 ] || fail "the first install exited $status: $err"
grep -q "^$disk_files files written" <<<"$out" || fail "the first install did not write every file: $out"
backup "$game" >"$work/backup.first"
[ -s "$work/backup.first" ] || fail "the first install kept nothing of the original game"

# A reinstall, and a third: nothing is kept again, nothing written again.
for round in second third; do
  before_pack=$(pack_id "$game")
  snapshot "$game" >"$work/before"
  run --yes "$game"
  [ "$status" -eq 0 ] || fail "the $round install exited $status: $err"
  grep -q "^0 files written (0 bytes), $disk_files already as the patch has them" <<<"$out" ||
    fail "the $round install wrote files again: $out"
  grep -q "patch13.pak kept: it holds its $pack_entries entries already" <<<"$out" ||
    fail "the $round install built the pack again: $out"
  grep -q "this install added 0 (0 bytes)\.$" <<<"$out" || fail "the $round install's backup line: $out"
  backup "$game" >"$work/backup.now"
  diff -u "$work/backup.first" "$work/backup.now" || fail "the $round install grew the backup"
  [ "$(pack_id "$game")" = "$before_pack" ] || fail "the $round install replaced patch13.pak"
  snapshot "$game" >"$work/after"
  diff -u <(without_journals "$work/before") <(without_journals "$work/after") ||
    fail "the $round install changed the game folder"
done
run --verify "$game"
[ "$status" -eq 0 ] || fail "--verify after three installs exited $status: $out"
cp -a "$game" "$work/thrice"
snapshot "$game" >"$work/thrice.list"

# --restore after them all: the original game, not the first install's result.
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore after three installs exited $status: $err"
snapshot "$game" >"$work/now"
diff -u "$work/original.list" "$work/now" || fail "--restore after three installs: not the original game"

# A disk with less room than the patch takes: a first install is refused,
# a reinstall that writes nothing goes through.
nearly_full=$((payload_bytes / 2))
fresh "$game"
set +e
TH2_KILL_UNDER=$game TH2_FULL_AFTER=$nearly_full TH2_FULL_SHOWN=1 LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$game" >"$work/out" \
  2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "Not enough free space" "$work/err" ||
  fail "a first install with $nearly_full bytes free exited $status: $(cat "$work/err")"
rm -rf "$game"
cp -a "$work/thrice" "$game"
set +e
TH2_KILL_UNDER=$game TH2_FULL_AFTER=$nearly_full TH2_FULL_SHOWN=1 LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$game" >"$work/out" \
  2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 0 ] || fail "a reinstall that changes nothing with $nearly_full bytes free exited $status: $(cat "$work/err")"

# A file changed since and a damaged pack: both kept in the backup, both
# written again as the payload has them.
changed=$("$bin/th2patch13" --list | awk '$1 == "disk" && $2 > 0 && !n++ { print $3 }' | tr '\\' /)
changes() {
  echo "the player's own line" >>"$1/$changed"
  # A byte inside the second entry's data.
  local offset
  offset=$("$bin/pakls" "$1/patch13.pak" | awk 'NR == 3 { print $1 + 2 }')
  printf '\xff' | dd of="$1/patch13.pak" bs=1 seek="$offset" conv=notrunc status=none
}
changes "$game"
md5sum <"$game/$changed" >"$work/changed.md5"
md5sum <"$game/patch13.pak" >"$work/pack.md5"
run --yes "$game"
[ "$status" -eq 0 ] || fail "the reinstall over a changed file exited $status: $err"
grep -q "^1 file written ([0-9]* bytes), $((disk_files - 1)) already as the patch has them" <<<"$out" ||
  fail "the reinstall over a changed file did not write it alone: $out"
grep -q ", $pack_entries entries packed into patch13.pak" <<<"$out" || fail "the damaged pack was not built again: $out"
grep -q "this install added 2 " <<<"$out" || fail "the reinstall over changes kept other than 2 files: $out"
attempt=$(find "$game/patch13.undo" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort -n | tail -1)
(cd "$game/patch13.undo/$attempt" && for file in [0-9]*; do md5sum <"$file"; done) >"$work/kept.md5"
for kept in changed pack; do
  grep -qxf "$work/$kept.md5" "$work/kept.md5" || fail "the $kept file is not in the backup patch13.undo/$attempt"
done
run --verify "$game"
[ "$status" -eq 0 ] || fail "--verify after the reinstall over changes exited $status: $out"
# The way back gives the original game; what the player changed after the
# first install is kept aside, as ever.
run --restore --yes "$game"
[ "$status" -eq 0 ] || fail "--restore after the reinstall over changes exited $status: $err"
snapshot "$game" >"$work/now"
diff -u "$work/original.list" <(grep -v 'patch13\.kept_<time>' "$work/now") ||
  fail "--restore after the reinstall over changes: not the original game"
find "$game" -path '*/patch13.kept_*' -type f -exec md5sum {} + | cut -d' ' -f1 >"$work/aside.md5"
grep -qxf <(cut -d' ' -f1 "$work/changed.md5") "$work/aside.md5" ||
  fail "--restore did not keep the player's changed $changed aside"

# Killed at points spread over a reinstall, with and without changes: the
# next run undoes the rest, installs, and --restore gives the original.
for kind in unchanged changed; do
  rm -rf "$game"
  cp -a "$work/thrice" "$game"
  [ "$kind" = unchanged ] || changes "$game"
  cp -a "$game" "$work/template"
  TH2_KILL_UNDER=$game TH2_KILL_COUNT="$work/count" LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$game" \
    >/dev/null 2>&1 </dev/null || fail "$kind: the counted reinstall failed"
  total=$(cat "$work/count")
  for at in $(seq 1 $(((total + 5) / 6)) "$total"); do
    rm -rf "$game"
    cp -a "$work/template" "$game"
    set +e
    (TH2_KILL_UNDER=$game TH2_KILL_AT=$at LD_PRELOAD="$shim" "$bin/th2patch13" --yes "$game" >/dev/null 2>&1 </dev/null
      exit $?) 2>/dev/null
    set -e
    # A reinstall with nothing to change has changed nothing when it dies
    # (but for its own journal and lock).
    if [ "$kind" = unchanged ]; then
      snapshot "$game" | grep -v 'patch13\.lock$' >"$work/killed"
      diff -u <(without_journals "$work/thrice.list") <(without_journals "$work/killed") ||
        fail "a reinstall with nothing to change killed at call $at of $total changed the folder"
    fi
    run --yes "$game"
    [ "$status" -eq 0 ] || fail "$kind: the install after a kill at call $at of $total exited $status: $err"
    run --verify "$game"
    [ "$status" -eq 0 ] || fail "$kind: --verify after a kill at call $at of $total: $out"
    run --restore --yes "$game"
    [ "$status" -eq 0 ] || fail "$kind: --restore after a kill at call $at of $total exited $status: $err"
    snapshot "$game" >"$work/now"
    # Only the changes made after the first install are kept aside.
    [ "$kind" = unchanged ] || sed -i '/patch13\.kept_<time>/d' "$work/now"
    diff -u "$work/original.list" "$work/now" ||
      fail "$kind: --restore after a kill at call $at of $total: not the original game"
  done
  rm -rf "$work/template"
done

echo "th2patch13 reinstalls: ok"
