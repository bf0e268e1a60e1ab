// Heroic, native and Flatpak: the prefix of each game's config, and the
// folders of the installed GOG, Epic and side-loaded games.
#include "launchers/collector.h"
#include "launchers/json_yaml.h"

namespace launchers {

namespace {

// Shown with each game and prefix as the place in Heroic to start a program from.
const char kRun[] = "heroic: the game's settings, \"Run EXE on Prefix\"";

// False both for a file that cannot be read and for bad JSON. The first passes silently, with
// neither a Looked entry nor a note, so callers can probe stores that were never set up.
bool ReadJson(Collector* collector, const std::string& file, KvNode* tree) {
  std::string text;
  if (!ReadLauncherFile(file, &text)) return false;
  collector->Looked(file);
  if (ParseJson(text, tree)) return true;
  collector->Note(file, "not readable JSON");
  return false;
}

// GamesConfig/<app>.json: "winePrefix", with "/pfx" below it for Proton.
std::string GamePrefix(Collector* collector, const std::string& config, const std::string& app) {
  KvNode tree;
  if (!ReadJson(collector, config + "/GamesConfig/" + app + ".json", &tree)) return "";
  // The settings sit one level down, under the app's own name; without that key the game has no
  // known prefix.
  const KvNode* game = tree.Find(app.c_str());
  if (!game) return "";
  std::string prefix = ExpandHome(game->Get("winePrefix"), collector->env().home);
  const KvNode* wine = game->Find("wineVersion");
  // An empty prefix must stay empty, as the suffix alone would name the root folder "/pfx". For
  // type "proton", "/g/Foo" becomes "/g/Foo/pfx".
  if (!prefix.empty() && wine && wine->Get("type") == "proton") prefix += "/pfx";
  return prefix;
}

// A game whose prefix is unset or is no Wine prefix is still added, with "" in the prefix's place.
void AddInstalled(Collector* collector, const std::string& config, const std::string& app, const std::string& folder) {
  if (app.empty() || folder.empty()) return;
  const std::string prefix = GamePrefix(collector, config, app);
  collector->AddGame(ExpandHome(folder, collector->env().home), IsWinePrefix(prefix) ? prefix : "", "heroic " + app,
                     kRun);
}

void SearchConfig(Collector* collector, const std::string& config) {
  KvNode tree;
  if (ReadJson(collector, config + "/gog_store/installed.json", &tree))
    if (const KvNode* list = tree.Find("installed"))
      for (const KvNode& game : list->children)
        AddInstalled(collector, config, game.Get("appName"), game.Get("install_path"));
  // Here the top-level map is keyed by app name, so the key itself serves as the name.
  if (ReadJson(collector, config + "/legendaryConfig/legendary/installed.json", &tree))
    for (const KvNode& game : tree.children) AddInstalled(collector, config, game.key, game.Get("install_path"));
  if (ReadJson(collector, config + "/sideload_apps/library.json", &tree))
    if (const KvNode* list = tree.Find("games"))
      for (const KvNode& game : list->children) {
        const KvNode* install = game.Find("install");
        const std::string exe = install ? install->Get("executable") : "";
        // The folder is derived from the exe: "/g/Foo/foo.exe" gives "/g/Foo". An exe without a
        // slash names no folder, and the game is skipped.
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos) AddInstalled(collector, config, game.Get("app_name"), exe.substr(0, slash));
      }
  // Every game's prefix, for games installed inside one.
  const std::string games = config + "/GamesConfig";
  collector->Looked(games + "/*.json");
  for (const std::string& name : FolderNames(games)) {
    // Six characters leave at least one for the app name and keep size() - 5 from wrapping on
    // short names.
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    const std::string app = name.substr(0, name.size() - 5);
    const std::string prefix = GamePrefix(collector, config, app);
    if (!prefix.empty()) collector->AddPrefix(prefix, "heroic " + app, kRun);
  }
}

}  // namespace

void SearchHeroic(Collector* collector) {
  const SearchEnv& env = collector->env();
  SearchConfig(collector, env.configHome + "/heroic");
  SearchConfig(collector, env.home + "/.var/app/com.heroicgameslauncher.hgl/config/heroic");
  const std::string prefixes = env.home + "/Games/Heroic/Prefixes";
  collector->Looked(prefixes + "/*");
  for (const std::string& name : FolderNames(prefixes)) {
    const std::string prefix = prefixes + "/" + name;
    if (name == "default") {
      for (const std::string& title : FolderNames(prefix))
        collector->AddPrefix(prefix + "/" + title, "heroic " + title, kRun);
    } else {
      // The folder's name does not tell whether Wine or Proton filled it, so both possible places
      // are handed over.
      collector->AddPrefix(prefix, "heroic " + name, kRun);
      collector->AddPrefix(prefix + "/pfx", "heroic " + name, kRun);
    }
  }
}

}  // namespace launchers
