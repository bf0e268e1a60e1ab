#!/usr/bin/env bash
# The search of a machine's launchers through the real front end, on a fake
# home laid out by make_fake_home.sh, and the registry record in the prefix
# the game runs from, with a real wineserver running for one of them:
#   th2patch13_discovery_test.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# The words are checked on unwrapped lines (a terminal here is as wide);
# th2patch13_cli checks the wrapping.
export COLUMNS=1000
work=$(mktemp -d)
h=$work/home
server_prefix=
cleanup() {
  if [ -n "$server_prefix" ]; then
    name=$(cat "$server_prefix/wineserver" 2>/dev/null || true)
    WINEPREFIX=$server_prefix wineserver -k 2>/dev/null || true
    [ -n "$name" ] && rm -rf "/tmp/$name"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$h"
"$here/make_fake_home.sh" "$bin" "$h"

# Runs th2patch13 in the fake home with a clean environment: run EXTRA_ENV... -- ARGS...
run() {
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  set +e
  (cd "$work" && env -i PATH="$PATH" HOME="$h" LC_ALL=C.UTF-8 WINEDEBUG=-all "${envs[@]}" \
    "$bin/th2patch13" "$@" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  set -e
  out=$(cat "$work/out") err=$(cat "$work/err")
}
# The same on a terminal (script's pty), the answers typed in: run_tty ANSWERS ARGS...
run_tty() {
  local answers=$1
  shift
  set +e
  out=$(cd "$work" && printf '%b' "$answers" | env -i PATH="$PATH" HOME="$h" LC_ALL=C.UTF-8 WINEDEBUG=-all \
    script -qec "stty cols 1000; $(printf '%q ' "$bin/th2patch13" "$@")" /dev/null)
  status=$?
  set -e
  err=$out
}
expect() {  # expect STATUS WHAT
  [ "$status" -eq "$1" ] || fail "$2: exited $status, not $1: $err"
}

steam_game=$h/Library/steamapps/common/Tarnhold\ II
steam_pfx=$h/Library/steamapps/compatdata/999990/pfx
shortcut_id=$(perl -MCompress::Zlib -e 'printf "%u", crc32($ARGV[0]) | 0x80000000' "\"$h/CD/TH2/thold.exe\"TH2 CD")
flatpak_game=$h/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/TH2\ Flatpak
lutris=$h/Games/tarnhold-ii
lutris_game=$lutris/drive_c/GOG\ Games/Tarnhold\ II
bottle=$h/.local/share/bottles/bottles/Tarnhold
bottle_game=$bottle/drive_c/Program\ Files\ \(x86\)/Tarnhold\ II
heroic_game=$h/Games/Heroic/Tarnhold\ II\ GOG
heroic_pfx=$h/Games/Heroic/Prefixes/Tarnhold/pfx
wine_game=$h/.wine/drive_c/Games/TH2
snap_steam=$h/snap/steam/common/.local/share/Steam/steamapps
flutris=$h/Games/th2-flatpak
flutris_game=$flutris/drive_c/Program\ Files\ \(x86\)/Tarnhold\ II
flutris_db=$h/.var/app/net.lutris.Lutris/data/lutris/pga.db
cbottle=$h/Bottles/Custom
epic_pfx=$h/Games/Heroic/Prefixes/TH2\ Epic
pol=$h/.PlayOnLinux/wineprefix/Tarnhold
cx=$h/.cxoffice/TH2
T=$'\t'

# ---- --list-games: every launcher's game once, with its prefix --------------
run -- --list-games
expect 0 "--list-games"
expected="$steam_game$T$steam_pfx${T}steam 999990
$h/CD/TH2$T-${T}steam $shortcut_id
$flatpak_game$T-${T}steam 999992
$snap_steam/common/TH2 Snap$T$snap_steam/compatdata/999993/pfx${T}steam 999993
$lutris_game$T$lutris${T}lutris tarnhold-ii
$flutris_game$T$flutris${T}lutris th2-flatpak
$cbottle/drive_c/Program Files/Tarnhold II$T$cbottle${T}bottles Custom TH2
$bottle_game$T$bottle${T}bottles Tarnhold
$h/Games/Heroic/TH2 Epic$T$epic_pfx${T}heroic Tarnhold2
$h/Sideload/TH2$T-${T}heroic sl7QhX
$heroic_game$T$heroic_pfx${T}heroic 1207658930
$wine_game$T$h/.wine${T}wine
$pol/drive_c/Program Files/Tarnhold II$T$pol${T}playonlinux Tarnhold
$cx/drive_c/Games/Tarnhold$T$cx${T}crossover TH2"
[ "$out" = "$expected" ] || fail "--list-games printed
$out
not
$expected"
for damaged in appmanifest_5.acf broken-1700000001.yml /nonexistent/SteamLibrary; do
  grep -qF "$damaged" <<<"$err" || fail "no note for $damaged: $err"
done
# The Flatpak's two config folders share one database: one note for it.
[ "$(grep -cF "$flutris_db: not a Lutris database" <<<"$err")" = 1 ] || fail "not one note for $flutris_db: $err"

# ---- --prefix limits the search: a table of prefixes and the line left -----
while IFS='|' read -r prefix line; do
  run -- --list-games --prefix "$prefix"
  expect 0 "--list-games --prefix $prefix"
  [ "$out" = "$line" ] || fail "--prefix $prefix listed '$out', not '$line'"
done <<EOF2
$lutris|$lutris_game$T$lutris${T}lutris tarnhold-ii
$steam_pfx|$steam_game$T$steam_pfx${T}steam 999990
$h/.local/share/wineprefixes/linked|$wine_game$T$h/.local/share/wineprefixes/linked${T}winetricks linked
$snap_steam/compatdata/999993/pfx|$snap_steam/common/TH2 Snap$T$snap_steam/compatdata/999993/pfx${T}steam 999993
$flutris|$flutris_game$T$flutris${T}lutris th2-flatpak
$cbottle|$cbottle/drive_c/Program Files/Tarnhold II$T$cbottle${T}bottles Custom TH2
$epic_pfx|$h/Games/Heroic/TH2 Epic$T$epic_pfx${T}heroic Tarnhold2
$pol|$pol/drive_c/Program Files/Tarnhold II$T$pol${T}playonlinux Tarnhold
$cx|$cx/drive_c/Games/Tarnhold$T$cx${T}crossover TH2
EOF2

# ---- nothing found: the places and what to try -------------------------------
mkdir -p "$work/empty"
run HOME="$work/empty" -- --list-games
expect 3 "--list-games in an empty home"
for hint in "$work/empty/.wine" "$work/empty/.local/share/Steam" "--prefix PREFIX" "WINEPREFIX=" "GAME_DIR" \
  "start a Steam game once with Proton so that its prefix exists"; do
  grep -qF -- "$hint" <<<"$err" || fail "the no-game message lacks '$hint': $err"
done
run -- --verify --prefix "$work/nowhere"
expect 3 "--verify with a missing --prefix"

# ---- several without a terminal, or with --yes: exit 2, nothing changed ------
for args in "--yes" "--verify" ""; do
  run -- $args
  expect 2 "'$args' with several games"
  grep -qF "$lutris_game" <<<"$err" && grep -qF "$bottle_game" <<<"$err" || fail "'$args' did not list the games: $err"
done
[ -z "$(find "$h" -name patch13.undo)" ] || fail "a run with several games changed a game folder"

# ---- installs: the record goes to the prefix the game runs from --------------
# Each row: environment | arguments | the prefix recorded in | its key | the
# Windows name | the run line shown.
wow='[Software\\Wow6432Node\\Veldrane\\Tarnhold II]'
plain='[Software\\Veldrane\\Tarnhold II]'
while IFS='|' read -r envs args prefix key windows runline; do
  before=$(cat "$h/.wine/system.reg")
  eval "argv=($args)"
  extra=()
  [ "$envs" = - ] || extra=("$envs")
  run "${extra[@]}" -- --yes "${argv[@]}"
  expect 0 "install $args"
  grep -qF "Recorded in the Wine registry of $prefix as $windows" <<<"$out" || fail "$args: not recorded in $prefix: $out"
  grep -A1 -F "$key" "$prefix/system.reg" | grep -qF "\"Install121Dir\"=\"$(sed 's/\\/\\\\/g' <<<"$windows")\"" ||
    fail "$args: $prefix/system.reg lacks the value under $key: $(cat "$prefix/system.reg")"
  grep -qF "To run the window program there: $runline" <<<"$err" || fail "$args: no run line '$runline': $err"
  [ "$prefix" = "$h/.wine" ] || [ "$(cat "$h/.wine/system.reg")" = "$before" ] || fail "$args: ~/.wine was changed"
done <<EOF2
-|--prefix '$bottle'|$bottle|$wow|C:\\Program Files (x86)\\Tarnhold II|bottles-cli run -b 'Tarnhold' -e
WINEPREFIX=$h/.wine|'$lutris_game'|$lutris|$plain|C:\\GOG Games\\Tarnhold II|lutris: the game's "Run EXE inside Wine prefix"
-|'$steam_game'|$steam_pfx|$wow|Z:$(tr / '\\' <<<"$steam_game")|protontricks-launch --appid 999990
-|'$cbottle/drive_c/Program Files/Tarnhold II'|$cbottle|$plain|C:\\Program Files\\Tarnhold II|bottles-cli run -b 'Custom TH2' -e
-|--prefix '$heroic_pfx'|$heroic_pfx|$wow|Z:$(tr / '\\' <<<"$heroic_game")|heroic: the game's settings
EOF2

# A game no prefix is known for: $WINEPREFIX (or ~/.wine) takes the record.
run -- --yes "$h/CD/TH2"
expect 0 "install of the shortcut's game"
grep -qF "Recorded in the Wine registry of $h/.wine as Z:" <<<"$out" || fail "the shortcut's game not recorded in ~/.wine: $out"

# ---- a running wineserver: nothing written, said so, and how to record it ----
# The restore takes the value out while no server runs; then one starts.
run -- --yes --restore "$lutris_game"
expect 0 "restore of the Lutris game"
grep -q Install121Dir "$lutris/system.reg" && fail "the restore left the value: $(cat "$lutris/system.reg")"
server_prefix=$lutris
WINEPREFIX=$server_prefix wineserver -p30
for _ in $(seq 50); do [ -f "$server_prefix/wineserver" ] && break; sleep 0.1; done
before=$(cat "$lutris/system.reg")
run -- --yes "$lutris_game"
expect 0 "install with a running wineserver"
grep -q "Recorded" <<<"$out" && fail "'Recorded' printed while a wineserver runs: $out"
grep -qF "a wineserver is running for it" <<<"$err" || fail "no wineserver note: $err"
grep -qF "WINEPREFIX='$lutris' wine reg add 'HKLM\\Software\\Veldrane\\Tarnhold II' /v Install121Dir" <<<"$err" ||
  fail "the note does not say how to record it: $err"
[ "$(cat "$lutris/system.reg")" = "$before" ] || fail "system.reg was written while a wineserver runs"
# ---- several on a terminal: a numbered choice -------------------------------
# A bad answer is refused and changes nothing; a number picks that game.
count=$(wc -l <<<"$expected")
while IFS='|' read -r answer; do
  run_tty "$answer\\n" --verify
  expect 2 "the answer '$answer'"
  grep -qF "Which one (1-$count)?" <<<"$out" || fail "no numbered choice on a terminal: $out"
  grep -qF "No game chosen; nothing was changed." <<<"$out" || fail "the answer '$answer' was not refused: $out"
done <<EOF2
0
$((count + 1))
x
2x
1 2
1                    2

EOF2
run_tty "" --verify
expect 2 "no answer at all"
chosen=$(grep -nF "$flatpak_game$T" <<<"$expected" | cut -d: -f1)
[ -n "$(find "$flatpak_game" -name patch13.undo)" ] && fail "the Flatpak game was patched before it was chosen"
run_tty "$chosen\\ny\\n"
expect 0 "the choice of game $chosen"
grep -qF "  $chosen) $flatpak_game$T-${T}steam 999992" <<<"$out" || fail "game $chosen is not the Flatpak one: $out"
grep -qF "Found by steam 999992: $flatpak_game" <<<"$out" || fail "the choice did not name the game: $out"
grep -qF "Install the patch into $flatpak_game?" <<<"$out" || fail "the chosen game was not the one asked about: $out"
[ -n "$(find "$flatpak_game" -name patch13.undo)" ] || fail "the chosen game was not patched: $out"
echo "th2patch13 discovery: ok"
