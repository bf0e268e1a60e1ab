#!/usr/bin/env bash
# The window program carrying the payload of accented names, silently under
# Wine: the files land under the same UTF-8 names th2patch13_names finds
# natively, byte for byte the tree's, and /VERIFY passes; with the file under
# the name a UTF-8 payload read as Windows-1252 gave, it fails and names it.
# A folder and file the game holds under other letter case are the payload's.
#   installer_names_wine_test.sh WINE_RUN PREFIX MAKE_DEMO_GAME_EXE INSTALLER_EXE TREE
set -euo pipefail
wine_run=$1 prefix=$2 make_game=$3 exe=$4 tree=$5

# Wine makes a Linux name from a Windows one in the locale's character set: a
# UTF-8 locale, as a player's desktop has (in the C locale Wine cannot name
# these files at all, and the install stops and undoes itself).
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*"; exit 1; }

edition=$'\xc3\x89dition \xe2\x80\x93 notes.txt'  # Édition – notes.txt
street=$'data/\xc3\x9cber/Stra\xc3\x9fe.txt'      # data/Über/Straße.txt
garbled=$'\xc3\x83\xe2\x80\xb0dition \xc3\xa2\xe2\x82\xac\xe2\x80\x9c notes.txt'
small=$'data/\xc3\xbcber'                        # data/über, as the game has it

# The program's "A" calls read the stored bytes in the prefix's ANSI code page.
acp=$("$wine_run" "$prefix" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r')
grep -q 'ACP *REG_SZ *1252$' <<<"$acp" || fail "the prefix's ANSI code page is not 1252: $acp"

folder='C:\NamesCheck'
dir=$prefix/drive_c/NamesCheck
rm -rf "$dir" "$dir.log" "$dir-verify.log"
trap 'rm -rf "$dir" "$dir.log" "$dir-verify.log"' EXIT
"$wine_run" "$prefix" "$make_game" "$folder" >/dev/null 2>&1 || fail "make-demo-game exited $?"
mkdir -p "$dir/$small"
echo "the game's own file" >"$dir/$small/stra"$'\xc3\x9f'"e.txt"

set +e
"$wine_run" "$prefix" "$exe" /S "/LOG=$folder.log" "/D=$folder" >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "the silent install exited $status: $(tr -d '\r' <"$dir.log")"
cmp -s "$tree/$edition" "$dir/$edition" || fail "$edition is not on disk as in the tree: $(ls "$dir")"
# As th2patch13_names finds it: the game's folder, the payload's name.
cmp -s "$tree/$street" "$dir/$small/Stra"$'\xc3\x9f'"e.txt" || fail "$street is not in $small: $(ls -R "$dir/data")"
[ "$(ls "$dir/$small")" = "Stra"$'\xc3\x9f'"e.txt" ] || fail "$small holds more: $(ls "$dir/$small")"
[ ! -e "$dir/data/"$'\xc3\x9c'"ber" ] || fail "a second folder for $small was made"
if find "$dir" | grep -q $'\xc3\x83'; then fail "a name read the wrong way is on disk: $(find "$dir")"; fi

# Runs /VERIFY; sets status and log.
check() {
  set +e
  "$wine_run" "$prefix" "$exe" /VERIFY "/LOG=$folder-verify.log" "/D=$folder" >/dev/null 2>&1
  status=$?
  set -e
  log=$(tr -d '\r' <"$dir-verify.log")
}
check
[ "$status" -eq 0 ] || fail "/VERIFY exited $status: $log"
mv "$dir/$edition" "$dir/$garbled"
check
[ "$status" -eq 1 ] || fail "/VERIFY passed on the garbled name: $log"
# The log is in UTF-8, whatever the program's code page.
grep -qaF 'missing: Édition – notes.txt' <<<"$log" || fail "/VERIFY does not name the file: $log"
echo "the window program with accented names under Wine: ok"
