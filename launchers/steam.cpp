// Steam, native, Flatpak and snap: the libraries of every root, their
// installed games and Proton prefixes, and the non-Steam shortcuts.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>

#include "launchers/collector.h"
#include "launchers/vdf.h"

namespace launchers {

namespace {

const char kFlatpakSteam[] = "/.var/app/com.valvesoftware.Steam";

// Both paths are kept because the name of the apps folder varies in letter case.
struct Library {
  std::string path;  // the library folder, holding steamapps/
  std::string apps;  // its steamapps folder
};

// One Steam installation. The flatpak flag picks the run line for the games, shortcuts and
// prefixes found through it.
struct Root {
  std::string path;
  bool flatpak = false;
  std::vector<Library> libraries;
};

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "steamapps", or the older "SteamApps"; "" when neither is there.
std::string AppsFolder(const std::string& library) {
  for (const char* name : {"/steamapps", "/SteamApps"})
    if (IsFolder(library + name)) return library + name;
  return "";
}

// Guards ids that become part of paths and run lines; an empty text is no number.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A file that cannot be read gives false without a note; a malformed one is noted.
bool ReadVdf(Collector* collector, const std::string& path, KvNode* root) {
  std::string text;
  if (!ReadLauncherFile(path, &text)) return false;
  if (ParseVdfText(text, root)) return true;
  collector->Note(path, "not a readable KeyValues file");
  return false;
}

// The libraries of libraryfolders.vdf: new entries ("path" inside a map) and
// old ones (a plain path); only digit keys count.
void AddLibraries(Collector* collector, Root* root, std::vector<std::string>* seen) {
  // The root is its own first library, so its games are found even when libraryfolders.vdf cannot
  // be read.
  std::vector<std::string> paths = {root->path};
  const std::string file = AppsFolder(root->path) + "/libraryfolders.vdf";
  KvNode tree;
  if (ReadVdf(collector, file, &tree)) {
    const KvNode* top = tree.Find("libraryfolders");
    // The conditional yields a temporary vector that lives as long as the loop, so entry stays
    // valid in it.
    for (const KvNode& entry : top ? top->children : std::vector<KvNode>()) {
      if (!AllDigits(entry.key)) continue;
      // An old entry is "1" "/mnt/games", a leaf whose value is the path; a new one is a map with
      // the path inside.
      paths.push_back(entry.children.empty() ? entry.value : entry.Get("path"));
    }
  }
  for (const std::string& path : paths) {
    const std::string apps = AppsFolder(path);
    // Libraries are compared by real path, since several roots may name the same folder through
    // links.
    const std::string real = RealPath(apps);
    if (apps.empty() || real.empty()) {
      if (path != root->path) collector->Note(file, "library " + path + " is not there");
      continue;
    }
    bool again = false;
    for (const std::string& other : *seen) again = again || other == real;
    if (again) continue;
    // The list is shared by the calls for all roots, so a library belongs to the first root that
    // names it and takes that root's flatpak flag.
    seen->push_back(real);
    root->libraries.push_back({path, apps});
  }
}

// A game's Proton prefix: $STEAM_COMPAT_DATA_PATH/pfx, else the
// compatdata/<id>/pfx of any library, the newest pfx.lock among several.
std::string ProtonPrefix(const SearchEnv& env, const std::vector<Root>& roots, const std::string& id) {
  // The variable overrides the search for every id, and its folder is not checked here.
  if (!env.steamCompatData.empty()) return env.steamCompatData + "/pfx";
  std::string best;
  long long bestTime = -1;
  for (const Root& root : roots)
    for (const Library& library : root.libraries) {
      const std::string compat = library.apps + "/compatdata/" + id;
      if (!IsWinePrefix(compat + "/pfx")) continue;
      struct stat info;
      // A prefix without pfx.lock counts as time 0, which still beats the initial -1, so it is
      // used when there is no other.
      long long time = stat((compat + "/pfx.lock").c_str(), &info) == 0 ? static_cast<long long>(info.st_mtime) : 0;
      // Strictly greater, so on equal times the earlier library wins: times 0, 1700, 1700 pick the
      // second.
      if (time > bestTime) {
        best = compat + "/pfx";
        bestTime = time;
      }
    }
  return best;
}

std::string ProtonRunLine(bool flatpak, const std::string& id) {
  if (flatpak) return "flatpak run --command=protontricks-launch com.github.Matoking.protontricks --appid " + id;
  return "protontricks-launch --appid " + id;
}

void AddInstalledGames(Collector* collector, const std::vector<Root>& roots, const Root& root, const Library& library) {
  collector->Looked(library.apps + "/appmanifest_*.acf");
  for (const std::string& name : FolderNames(library.apps)) {
    // 17 is the 12 characters of "appmanifest_", at least one for the id, and the 4 of ".acf". It
    // also keeps prefix and suffix from overlapping.
    if (name.compare(0, 12, "appmanifest_") != 0 || name.size() < 17 || name.compare(name.size() - 4, 4, ".acf") != 0)
      continue;
    KvNode tree;
    if (!ReadVdf(collector, library.apps + "/" + name, &tree)) continue;
    const KvNode* state = tree.Find("AppState");
    if (!state) continue;
    const std::string id = state->Get("appid");
    const std::string installdir = state->Get("installdir");
    // installdir is a single folder name below common/, so a value with a slash is refused.
    if (!AllDigits(id) || installdir.empty() || installdir.find('/') != std::string::npos) continue;
    // Tests the lowest bit alone: flags 4 keep the game, 1 or 5 skip it. Absent flags read as 0
    // and keep it.
    if (std::strtoull(state->Get("StateFlags").c_str(), nullptr, 10) & 1) continue;  // not installed
    collector->AddGame(library.apps + "/common/" + installdir, ProtonPrefix(collector->env(), roots, id), "steam " + id,
                       ProtonRunLine(root.flatpak, id));
  }
}

// Every Proton prefix, for games a shortcut or an installer put inside one.
void AddCompatPrefixes(Collector* collector, const Root& root, const Library& library) {
  const std::string compat = library.apps + "/compatdata";
  for (const std::string& id : FolderNames(compat))
    if (AllDigits(id)) collector->AddPrefix(compat + "/" + id + "/pfx", "steam " + id, ProtonRunLine(root.flatpak, id));
}

// The compatdata id of a shortcut: its appid, or in older files the CRC of
// Exe and AppName as stored, with the top bit set.
std::string ShortcutId(const KvNode& shortcut) {
  const KvNode* appid = shortcut.Find("appid");
  unsigned long id;
  if (appid && !appid->value.empty()) {
    // The binary reader gives a 32-bit appid as signed text, while the folder name is unsigned:
    // "-1294967296" becomes 3000000000.
    id = static_cast<unsigned long>(std::strtoll(appid->value.c_str(), nullptr, 10)) & 0xFFFFFFFFul;
  } else {
    // Exe goes in with any quotes it is stored with; the stripped form used in AddShortcuts would
    // give another CRC and so another id.
    const std::string text = shortcut.Get("Exe") + shortcut.Get("AppName");
    id = (crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())) | 0x80000000ul) &
         0xFFFFFFFFul;
  }
  return std::to_string(id);
}

void AddShortcuts(Collector* collector, const std::vector<Root>& roots, const Root& root) {
  const std::string userdata = root.path + "/userdata";
  for (const std::string& user : FolderNames(userdata)) {
    const std::string file = userdata + "/" + user + "/config/shortcuts.vdf";
    std::string data;
    if (!ReadLauncherFile(file, &data)) continue;
    collector->Looked(file);
    KvNode tree;
    if (!ParseVdfBinary(data, &tree)) {
      collector->Note(file, "not a readable shortcuts file");
      continue;
    }
    const KvNode* list = tree.Find("shortcuts");
    for (const KvNode& shortcut : list ? list->children : std::vector<KvNode>()) {
      std::string exe = shortcut.Get("Exe");
      // A length of at least 2 ensures that the first and last quote are two characters; with a
      // lone quote, size() - 2 would wrap.
      if (exe.size() >= 2 && exe.front() == '"' && exe.back() == '"') exe = exe.substr(1, exe.size() - 2);
      const std::size_t slash = exe.rfind('/');
      // An exe without a slash names no folder to add.
      if (slash == std::string::npos) continue;
      const std::string id = ShortcutId(shortcut);
      collector->AddGame(exe.substr(0, slash), ProtonPrefix(collector->env(), roots, id), "steam " + id,
                         ProtonRunLine(root.flatpak, id));
    }
  }
}

// Lists the Steam roots present, in order of preference. Several candidates are often links to one
// folder, so they are compared by real path; the first one met stays and sets the flatpak flag. A
// candidate without a steamapps folder is dropped.
std::vector<Root> FindRoots(Collector* collector) {
  const SearchEnv& env = collector->env();
  const std::string home = env.home;
  struct Candidate {
    std::string path;
    bool flatpak;
  };
  std::vector<Candidate> candidates;
  if (!env.steamDir.empty()) candidates.push_back({env.steamDir, false});
  for (const char* path : {"/.steam/steam", "/.steam/root", "/.steam/debian-installation"})
    candidates.push_back({home + path, false});
  candidates.push_back({env.dataHome + "/Steam", false});
  candidates.push_back({home + "/.local/share/Steam", false});
  candidates.push_back({home + kFlatpakSteam + "/.local/share/Steam", true});
  candidates.push_back({home + kFlatpakSteam + "/data/Steam", true});
  candidates.push_back({home + "/snap/steam/common/.local/share/Steam", false});

  std::vector<Root> roots;
  std::vector<std::string> real;
  for (const Candidate& candidate : candidates) {
    collector->Looked(candidate.path);
    const std::string path = RealPath(candidate.path);
    if (path.empty() || AppsFolder(path).empty()) continue;
    bool again = false;
    for (const std::string& other : real) again = again || other == path;
    if (again) continue;
    real.push_back(path);
    roots.push_back({path, candidate.flatpak, {}});
  }
  return roots;
}

}  // namespace

void SearchSteam(Collector* collector) {
  // The libraries of every root must be filled in before any game is added, because ProtonPrefix
  // searches them all: a game in one library may have its prefix in another.
  std::vector<Root> roots = FindRoots(collector);
  std::vector<std::string> seen;
  for (Root& root : roots) AddLibraries(collector, &root, &seen);
  for (const Root& root : roots) {
    for (const Library& library : root.libraries) AddInstalledGames(collector, roots, root, library);
    AddShortcuts(collector, roots, root);
    for (const Library& library : root.libraries) AddCompatPrefixes(collector, root, library);
  }
}

}  // namespace launchers
