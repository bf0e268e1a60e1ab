#!/usr/bin/env bash
# The Linux front end and Wine's own registry tool on one real prefix:
#   th2patch13_wine_test.sh BIN_DIR PREFIX
# A Linux GAME_DIR is recorded under its name in the prefix (C:, or Z: for
# the rest), non-ASCII names included; `wine reg query` shows that name, and
# a folder Wine itself records is found by the next run.
set -euo pipefail
bin=$1
export WINEPREFIX=$2 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fixed locale fixes the code page `wine reg query` writes (437).
export LC_ALL=C.UTF-8
# The words are checked on unwrapped lines; th2patch13_cli checks the wrapping.
export COLUMNS=1000
unset DISPLAY
key='HKLM\Software\Veldrane\Tarnhold II'

fail() { echo "FAIL: $*"; exit 1; }

# Wine writes the registry file when its server ends; the front end only
# changes the file while no server runs.
settle() { wineserver -w; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
fi
settle
wine reg delete "$key" /f >/dev/null 2>&1 || true
settle

# The value as `wine reg query` shows it, back in UTF-8.
query() { wine reg query "$key" /v Install121Dir 2>/dev/null | iconv -f CP437 -t UTF-8 | tr -d '\r' |
  sed -n 's/^ *Install121Dir *REG_SZ *//p'; }

# A game below drive_c, given by its Linux path, with letters outside ASCII.
name='Spiele/Tarnhold II Übersetzt ñ'
game="$WINEPREFIX/drive_c/$name"
rm -rf "$WINEPREFIX/drive_c/Spiele"
"$bin/make-demo-game" "$game" >/dev/null
out=$("$bin/th2patch13" --yes "$game" 2>/dev/null </dev/null) || fail "install exited $?"
windows='C:\Spiele\Tarnhold II Übersetzt ñ'
grep -qF "Recorded in the Wine registry of $WINEPREFIX as $windows" <<<"$out" || fail "not recorded as $windows: $out"
shown=$(query)
[ "$shown" = "$windows" ] || fail "wine reg query shows '$shown', not '$windows'"
settle

# The next run, without GAME_DIR, finds it through the registry.
set +e
err=$(echo n | "$bin/th2patch13" 2>&1 >/dev/null); status=$?
set -e
[ "$status" -eq 4 ] || fail "the second run exited $status: $err"
grep -qF "Game folder: $game" <<<"$err" || fail "the second run did not find the game: $err"
grep -q "Patch 1.3 DoreduDari1 or higher already installed" <<<"$err" || fail "no current-version text: $err"

# A game outside every drive but Z:.
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
"$bin/make-demo-game" "$outside/TH2 é" >/dev/null
out=$("$bin/th2patch13" --yes "$outside/TH2 é" 2>/dev/null </dev/null) || fail "install outside drive_c exited $?"
zname="Z:$(tr / '\\' <<<"$outside")\\TH2 é"
[ "$(query)" = "$zname" ] || fail "wine reg query shows '$(query)', not '$zname'"
settle

# Wine records the folder itself; the front end reads Wine's escapes back.
rm -rf "$WINEPREFIX/drive_c/Spiele"
"$bin/make-demo-game" "$WINEPREFIX/drive_c/Jeux/Ærø" >/dev/null
wine reg add "$key" /v Install121Dir /t REG_SZ /d 'C:\Jeux\Ærø' /f >/dev/null 2>&1 || fail "wine reg add failed"
settle
set +e
err=$(echo n | "$bin/th2patch13" 2>&1 >/dev/null); status=$?
set -e
grep -qF "Game folder: $WINEPREFIX/drive_c/Jeux/Ærø" <<<"$err" || fail "the folder Wine recorded was not found: $err"
rm -rf "$WINEPREFIX/drive_c/Jeux"
echo "th2patch13 with Wine: ok"
