// Lutris, native and Flatpak: the game configs (games/*.yml) and the
// database of installed games (pga.db).
#include <sqlite3.h>

#include <string>
#include <vector>

#include "launchers/collector.h"
#include "launchers/json_yaml.h"

namespace launchers {

namespace {

struct LutrisGame {
  std::string slug;
  std::string config;     // the yml's name without ".yml"
  std::string directory;  // from pga.db, may be ""
};

// The installed Wine games of pga.db; a damaged or foreign file gives none.
std::vector<LutrisGame> ReadDatabase(Collector* collector, const std::string& file) {
  std::vector<LutrisGame> games;
  collector->Looked(file);
  sqlite3* db = nullptr;
  const std::string uri = "file:" + file + "?mode=ro";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    return games;
  }
  sqlite3_stmt* query = nullptr;
  const char sql[] = "SELECT slug, configpath, directory FROM games WHERE runner = 'wine' AND installed = 1";
  if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
    collector->Note(file, std::string("not a Lutris database (") + sqlite3_errmsg(db) + ")");
    sqlite3_close(db);
    return games;
  }
  auto text = [query](int column) {
    const unsigned char* value = sqlite3_column_text(query, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  int step;
  while ((step = sqlite3_step(query)) == SQLITE_ROW && games.size() < 10000)
    games.push_back({text(0), text(1), text(2)});
  if (step != SQLITE_DONE && step != SQLITE_ROW) collector->Note(file, "damaged, read in part");
  sqlite3_finalize(query);
  sqlite3_close(db);
  return games;
}

// The folder of a game without `game: prefix`: $WINEPREFIX, else the first
// folder upwards from the exe that is a prefix (or holds one in prefix/ or pfx/).
std::string PrefixAbove(const SearchEnv& env, std::string folder) {
  if (!env.winePrefix.empty()) return env.winePrefix;
  while (folder.size() > 1) {
    for (const char* sub : {"", "/prefix", "/pfx"})
      if (IsWinePrefix(folder + sub)) return folder + sub;
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) break;
    folder = folder.substr(0, slash ? slash : 1);
  }
  return "";
}

// "tarnhold-ii-1700000000" names the game "tarnhold-ii".
std::string SlugOf(const std::string& config) {
  const std::size_t dash = config.rfind('-');
  if (dash == std::string::npos || dash + 1 == config.size()) return config;
  for (std::size_t i = dash + 1; i < config.size(); ++i)
    if (config[i] < '0' || config[i] > '9') return config;
  return config.substr(0, dash);
}

void AddConfig(Collector* collector, const std::string& file, const LutrisGame& game) {
  std::string text;
  if (!ReadLauncherFile(file, &text)) {
    collector->Note(file, "missing or unreadable");
    return;
  }
  KvNode tree;
  if (!ParseYaml(text, &tree)) {
    collector->Note(file, "not a readable game config");
    return;
  }
  const KvNode* section = tree.Find("game");
  if (!section) return;
  const std::string home = collector->env().home;
  std::string prefix = ExpandHome(section->Get("prefix"), home);
  std::string exe = ExpandHome(section->Get("exe"), home);
  if (!exe.empty() && exe[0] != '/' && !prefix.empty()) exe = prefix + "/" + exe;
  const std::size_t slash = exe.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : exe.substr(0, slash);
  if (prefix.empty() && !folder.empty()) prefix = PrefixAbove(collector->env(), folder);
  if (prefix.empty()) prefix = game.directory;
  const std::string where = "lutris " + game.slug;
  const std::string run = "lutris: the game's \"Run EXE inside Wine prefix\"";
  if (!folder.empty()) collector->AddGame(folder, IsWinePrefix(prefix) ? prefix : "", where, run);
  if (!prefix.empty()) collector->AddPrefix(prefix, where, run);
}

struct ConfigFile {
  std::string path;
  std::string config;  // its name without ".yml"
  bool read = false;
};

// The database is read once for the config folders it serves (the Flatpak
// has a newer and an older one); each yml is read once.
void SearchConfigFolders(Collector* collector, const std::vector<std::string>& folders, const std::string& data) {
  const std::vector<LutrisGame> games = ReadDatabase(collector, data + "/pga.db");
  std::vector<ConfigFile> files;
  std::string looked;
  for (const std::string& config : folders) {
    const std::string folder = config + "/games";
    collector->Looked(folder + "/*.yml");
    looked += (looked.empty() ? "" : " or ") + folder;
    for (const std::string& name : FolderNames(folder))
      if (name.size() >= 5 && name.compare(name.size() - 4, 4, ".yml") == 0)
        files.push_back({folder + "/" + name, name.substr(0, name.size() - 4)});
  }
  for (const LutrisGame& game : games) {
    if (game.config.empty()) continue;
    bool there = false;
    for (ConfigFile& file : files)
      if (!there && file.config == game.config) {
        AddConfig(collector, file.path, game);
        file.read = there = true;
      }
    if (!there && !files.empty())
      collector->Note(data + "/pga.db", "names " + game.config + ".yml, which is not in " + looked);
  }
  // Configs the database does not name (or no database at all).
  for (const ConfigFile& file : files)
    if (!file.read) AddConfig(collector, file.path, {SlugOf(file.config), file.config, ""});
}

}  // namespace

void SearchLutris(Collector* collector) {
  const SearchEnv& env = collector->env();
  const std::string native =
      RealPath(env.configHome + "/lutris").empty() ? env.dataHome + "/lutris" : env.configHome + "/lutris";
  SearchConfigFolders(collector, {native}, env.dataHome + "/lutris");
  const std::string flatpak = env.home + "/.var/app/net.lutris.Lutris";
  SearchConfigFolders(collector, {flatpak + "/data/lutris", flatpak + "/config/lutris"}, flatpak + "/data/lutris");
}

}  // namespace launchers
