#!/usr/bin/env bash
# th2patch13 carrying a payload whose names reach past ASCII (acepack stored
# them in Windows-1252): the files land under their UTF-8 names, byte for
# byte the files of the tree; --list shows those names; the pack keeps its
# entry's stored bytes; --verify passes, and misses a file left under the
# name a UTF-8 payload read as Windows-1252 gave; --restore gives the folder
# back. A folder and file the game holds under other letter case (of
# Windows-1252's letters) are the payload's, as Windows takes them.
#   th2patch13_names_test.sh BIN_DIR TH2PATCH13 TREE
set -euo pipefail
bin=$1 exe=$2 tree=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work

fail() { echo "FAIL: $*"; exit 1; }

# The names as bytes, so that no locale changes them.
edition=$'\xc3\x89dition \xe2\x80\x93 notes.txt'  # Édition – notes.txt
street=$'data/\xc3\x9cber/Stra\xc3\x9fe.txt'      # data/Über/Straße.txt
garbled=$'\xc3\x83\xe2\x80\xb0dition \xc3\xa2\xe2\x82\xac\xe2\x80\x9c notes.txt'
small=$'data/\xc3\xbcber'                        # data/über, as the game has it

"$bin/make-demo-game" "$work/game" >/dev/null
mkdir -p "$work/game/$small"
echo "the game's own file" >"$work/game/$small/stra"$'\xc3\x9f'"e.txt"
cp -a "$work/game" "$work/original"

list=$("$exe" --list) || fail "--list exited $?"
grep -qF "  $edition" <<<"$list" || fail "--list does not show $edition: $list"
grep -qF "  data\\"$'\xc3\x9c'"ber\\Stra"$'\xc3\x9f'"e.txt" <<<"$list" || fail "--list does not show $street: $list"
grep -qF "  addon\\maps\\Carte "$'\xc3\xa9t\xc3\xa9'".map" <<<"$list" || fail "--list does not show the pack entry: $list"

out=$("$exe" --yes "$work/game" 2>&1 </dev/null) || fail "install exited $?: $out"
cmp -s "$tree/$edition" "$work/game/$edition" || fail "$edition is not on disk as in the tree: $(ls "$work/game")"
# Into the folder the game has, under the payload's name, in place of the game's file.
cmp -s "$tree/$street" "$work/game/$small/Stra"$'\xc3\x9f'"e.txt" || fail "$street is not in $small: $(ls -R "$work/game/data")"
[ "$(ls "$work/game/$small")" = "Stra"$'\xc3\x9f'"e.txt" ] || fail "$small holds more: $(ls "$work/game/$small")"
[ ! -e "$work/game/data/"$'\xc3\x9c'"ber" ] || fail "a second folder for $small was made"
if find "$work/game" | grep -q $'\xc3\x83'; then fail "a name read the wrong way is on disk: $(find "$work/game")"; fi
# Pack names are the game's: the stored bytes, in the pack's small letters.
"$bin/pakls" "$work/game/patch13.pak" | grep -qaF $'carte \xe9t\xe9.map' || fail "the pack's entry is not the stored name"

verify=$("$exe" --verify "$work/game" 2>/dev/null) || fail "--verify exited $?: $verify"
mv "$work/game/$edition" "$work/game/$garbled"
set +e
verify=$("$exe" --verify "$work/game" 2>/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "--verify passed on the garbled name: $verify"
grep -qF "missing: $edition" <<<"$verify" || fail "--verify does not name $edition: $verify"
mv "$work/game/$garbled" "$work/game/$edition"

out=$("$exe" --restore --yes "$work/game" 2>&1 </dev/null) || fail "--restore exited $?: $out"
# The game's file comes back; its name may keep the payload's letter case, as
# on Windows, where the two names are one.
[ "$(cat "$work/game/$small"/*)" = "the game's own file" ] || fail "$small is not as it was: $(ls "$work/game/$small")"
rm -r "${work:?}/game/$small" "${work:?}/original/$small"
diff -r "$work/original" "$work/game" >"$work/diff" 2>&1 || fail "the folder is not as it was: $(cat "$work/diff")"
echo "th2patch13 with accented names: ok"
