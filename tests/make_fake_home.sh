#!/usr/bin/env bash
# Lays out a fake home with each launcher's files and real demo game folders:
#   make_fake_home.sh BIN_DIR HOME_DIR
# Prints nothing; the discovery test reads the layout it documents here.
set -euo pipefail
bin=$1 h=$2
game() { "$bin/make-demo-game" "$1" >/dev/null; }
# A Wine prefix as the search sees one; win64 holds Program Files (x86).
prefix() {
  mkdir -p "$1/drive_c" "$1/dosdevices"
  printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=%s\n' "$2" >"$1/system.reg"
  : >"$1/user.reg"
  ln -sfn ../drive_c "$1/dosdevices/c:"
}

# Steam, native: the root, a second library (and a stale one), an installed
# game, an uninstalled one, and the Proton prefix in the second library.
steam=$h/.local/share/Steam
mkdir -p "$steam/steamapps" "$steam/ubuntu12_32" "$h/.steam" "$h/Library/steamapps/common"
ln -sfn "$steam" "$h/.steam/steam"
ln -sfn "$steam" "$h/.steam/root"
cat >"$steam/steamapps/libraryfolders.vdf" <<VDF
"libraryfolders"
{
	"0" { "path" "$steam" "label" "" "apps" { "228980" "1" } }
	"1" { "path" "$h/Library" "apps" { "999990" "5" } }
	"2" { "path" "/nonexistent/SteamLibrary" }
}
VDF
game "$h/Library/steamapps/common/Tarnhold II"
printf '"AppState"\n{\n\t"appid"\t\t"999990"\n\t"name"\t"Tarnhold II"\n\t"StateFlags"\t"4"\n\t"installdir"\t"Tarnhold II"\n}\n' \
  >"$h/Library/steamapps/appmanifest_999990.acf"
game "$h/Library/steamapps/common/Tarnhold Old"
printf '"AppState" { "appid" "999991" "StateFlags" "1" "InstallDir" "Tarnhold Old" }\n' \
  >"$h/Library/steamapps/appmanifest_999991.acf"
prefix "$h/Library/steamapps/compatdata/999990/pfx" win64
printf 'not a "manifest\n' >"$steam/steamapps/appmanifest_5.acf"

# A non-Steam shortcut (binary KeyValues, no appid: the id is the CRC) to
# a game outside every prefix.
game "$h/CD/TH2"
exe="\"$h/CD/TH2/thold.exe\""
mkdir -p "$steam/userdata/1234/config"
{ printf '\0shortcuts\0\0000\0\001AppName\0TH2 CD\0\001Exe\0%s\0\001StartDir\0"%s"\0\0tags\0\b\b\b\b' "$exe" "$h/CD/TH2"
  printf 'trailing'; } >"$steam/userdata/1234/config/shortcuts.vdf"

# Steam, Flatpak: an old-form libraryfolders.vdf and a game in its root.
fsteam=$h/.var/app/com.valvesoftware.Steam/.local/share/Steam
mkdir -p "$fsteam/steamapps/common"
printf '"LibraryFolders"\n{\n\t"TimeNextStatsReport"\t"1"\n\t"1"\t"/nonexistent/old"\n}\n' >"$fsteam/steamapps/libraryfolders.vdf"
game "$fsteam/steamapps/common/TH2 Flatpak"
printf '"AppState" { "appid" "999992" "installdir" "TH2 Flatpak" "StateFlags" "4" }\n' \
  >"$fsteam/steamapps/appmanifest_999992.acf"

# Lutris: a config naming exe and prefix, in pga.db; a damaged config.
lutris=$h/Games/tarnhold-ii
prefix "$lutris" win32
game "$lutris/drive_c/GOG Games/Tarnhold II"
mkdir -p "$h/.config/lutris/games" "$h/.local/share/lutris"
printf 'game:\n  exe: ~/Games/tarnhold-ii/drive_c/GOG Games/Tarnhold II/thold.exe\n  prefix: ~/Games/tarnhold-ii\n  arch: win32\nwine:\n  version: lutris-7\n' \
  >"$h/.config/lutris/games/tarnhold-ii-1700000000.yml"
printf 'game:\n\texe: [broken\n' >"$h/.config/lutris/games/broken-1700000001.yml"
sqlite3 "$h/.local/share/lutris/pga.db" "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, runner TEXT, directory TEXT, installed INTEGER, configpath TEXT);
INSERT INTO games VALUES (1, 'Tarnhold II', 'tarnhold-ii', 'wine', '$lutris', 1, 'tarnhold-ii-1700000000');"

# Bottles: a win64 bottle with the game in Program Files (x86) and no key.
bottle=$h/.local/share/bottles/bottles/Tarnhold
prefix "$bottle" win64
game "$bottle/drive_c/Program Files (x86)/Tarnhold II"
printf 'Name: Tarnhold\nArch: win64\nRunner: soda-7\nEnvironment_Variables: {}\nExternal_Programs: {}\n' >"$bottle/bottle.yml"

# Heroic, Flatpak: a GOG game with a Proton prefix from its GamesConfig.
heroic=$h/.var/app/com.heroicgameslauncher.hgl/config/heroic
mkdir -p "$heroic/gog_store" "$heroic/GamesConfig"
game "$h/Games/Heroic/Tarnhold II GOG"
printf '{"installed":[{"appName":"1207658930","platform":"windows","install_path":"%s"}]}\n' \
  "$h/Games/Heroic/Tarnhold II GOG" >"$heroic/gog_store/installed.json"
prefix "$h/Games/Heroic/Prefixes/Tarnhold/pfx" win64
printf '{"1207658930":{"winePrefix":"~/Games/Heroic/Prefixes/Tarnhold","wineVersion":{"name":"GE","type":"proton"}}}\n' \
  >"$heroic/GamesConfig/1207658930.json"

# Plain Wine: ~/.wine with the game recorded in the 32-bit view of a win64
# prefix; a winetricks prefix holding the same folder through a link.
prefix "$h/.wine" win64
game "$h/.wine/drive_c/Games/TH2"
printf '\n[Software\\\\Wow6432Node\\\\Veldrane\\\\Tarnhold II] 1\n"Install121Dir"="C:\\\\Games\\\\TH2"\n' >>"$h/.wine/system.reg"
prefix "$h/.local/share/wineprefixes/linked" win32
ln -sfn "$h/.wine/drive_c/Games" "$h/.local/share/wineprefixes/linked/drive_c/Games"
printf '\n[Software\\\\Veldrane\\\\Tarnhold II] 1\n"Install121Dir"="C:\\\\Games\\\\TH2"\n' >>"$h/.local/share/wineprefixes/linked/system.reg"

# Steam, snap: a game in its root with a Proton prefix.
ssteam=$h/snap/steam/common/.local/share/Steam
mkdir -p "$ssteam/steamapps/common"
game "$ssteam/steamapps/common/TH2 Snap"
printf '"AppState" { "appid" "999993" "installdir" "TH2 Snap" "StateFlags" "4" }\n' \
  >"$ssteam/steamapps/appmanifest_999993.acf"
prefix "$ssteam/steamapps/compatdata/999993/pfx" win64

# Lutris, Flatpak: a config whose exe is relative to its win64 prefix, and a
# damaged pga.db beside it (the configs are read without it).
flutris=$h/.var/app/net.lutris.Lutris/data/lutris
prefix "$h/Games/th2-flatpak" win64
game "$h/Games/th2-flatpak/drive_c/Program Files (x86)/Tarnhold II"
mkdir -p "$flutris/games"
printf 'game:\n  exe: drive_c/Program Files (x86)/Tarnhold II/thold.exe\n  prefix: %s\n  arch: win64\n' \
  "$h/Games/th2-flatpak" >"$flutris/games/th2-flatpak-1700000002.yml"
printf 'SQLite format 2\0 this is not a database' >"$flutris/pga.db"

# Bottles on a custom path: the placeholder in the bottles folder points at it.
cbottle=$h/Bottles/Custom
prefix "$cbottle" win32
game "$cbottle/drive_c/Program Files/Tarnhold II"
printf 'Name: Custom TH2\nArch: win32\nCustom_Path: true\nPath: %s\n' "$cbottle" >"$cbottle/bottle.yml"
mkdir -p "$h/.local/share/bottles/bottles/Custom TH2"
printf 'Path: %s\n' "$cbottle" >"$h/.local/share/bottles/bottles/Custom TH2/placeholder.yml"

# Heroic, native: an Epic game with a plain Wine prefix, and a side-loaded
# game with none.
nheroic=$h/.config/heroic
mkdir -p "$nheroic/legendaryConfig/legendary" "$nheroic/sideload_apps" "$nheroic/GamesConfig"
game "$h/Games/Heroic/TH2 Epic"
printf '{"Tarnhold2":{"title":"Tarnhold II","install_path":"%s","platform":"Windows"}}\n' \
  "$h/Games/Heroic/TH2 Epic" >"$nheroic/legendaryConfig/legendary/installed.json"
prefix "$h/Games/Heroic/Prefixes/TH2 Epic" win64
printf '{"Tarnhold2":{"winePrefix":"%s","wineVersion":{"name":"Wine","type":"wine"}}}\n' \
  "$h/Games/Heroic/Prefixes/TH2 Epic" >"$nheroic/GamesConfig/Tarnhold2.json"
game "$h/Sideload/TH2"
printf '{"games":[{"app_name":"sl7QhX","title":"TH2","install":{"executable":"%s","platform":"Windows"},"folder_name":"TH2"}]}\n' \
  "$h/Sideload/TH2/thold.exe" >"$nheroic/sideload_apps/library.json"

# PlayOnLinux: a win32 prefix with the game in its default folder, no key.
pol=$h/.PlayOnLinux/wineprefix/Tarnhold
prefix "$pol" win32
printf 'ARCH=x86\n' >"$pol/playonlinux.cfg"
game "$pol/drive_c/Program Files/Tarnhold II"

# CrossOver: a bottle with the game where its registry key says.
cx=$h/.cxoffice/TH2
prefix "$cx" win32
printf '[Bottle]\n"Template" = "win98"\n' >"$cx/cxbottle.conf"
game "$cx/drive_c/Games/Tarnhold"
printf '\n[Software\\\\Veldrane\\\\Tarnhold II] 1\n"Install121Dir"="C:\\\\Games\\\\Tarnhold"\n' >>"$cx/system.reg"
