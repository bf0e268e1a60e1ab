// Bottles, native and Flatpak: each bottle is a prefix; bottles on a custom
// path leave a placeholder.yml that points at them.
#include "launchers/collector.h"
#include "launchers/json_yaml.h"

namespace launchers {

namespace {

// False both when the file gives no text and when it does not parse, but only a parse failure
// leaves a note here, so callers may try files that a bottle need not have.
bool ReadYaml(Collector* collector, const std::string& file, KvNode* tree) {
  std::string text;
  if (!ReadLauncherFile(file, &text)) return false;
  if (ParseYaml(text, tree)) return true;
  collector->Note(file, "not readable YAML");
  return false;
}

std::string RunLine(bool flatpak, const std::string& bottle) {
  const std::string cli = flatpak ? "flatpak run --command=bottles-cli com.usebottles.bottles" : "bottles-cli";
  return cli + " run -b " + ShellQuote(bottle) + " -e";
}

// `folder` is a copy because a placeholder replaces it: the bottle.yml, the prefix and the
// fallback name then come from the place it points at. A second placeholder there is not followed.
void AddBottle(Collector* collector, std::string folder, bool flatpak) {
  KvNode placeholder;
  if (ReadYaml(collector, folder + "/placeholder.yml", &placeholder) && !placeholder.Get("Path").empty())
    folder = placeholder.Get("Path");
  KvNode bottle;
  if (!ReadYaml(collector, folder + "/bottle.yml", &bottle)) return;
  std::string name = bottle.Get("Name");
  // An unnamed bottle goes by its folder, so "/data/bottles/Old" gives "Old".
  if (name.empty()) name = folder.substr(folder.rfind('/') + 1);
  const std::string where = "bottles " + name;
  const std::string run = RunLine(flatpak, name);
  collector->AddPrefix(folder, where, run);
  // Programs added to the bottle by hand: their folders may be the game's.
  if (const KvNode* programs = bottle.Find("External_Programs"))
    for (const KvNode& program : programs->children) {
      const std::string path = program.Get("path");
      const std::size_t slash = path.rfind('/');
      // "/games/tarn/play.exe" offers "/games/tarn"; a path without a slash names no folder and is
      // passed over.
      if (slash != std::string::npos) collector->AddGame(path.substr(0, slash), folder, where, run);
    }
}

void SearchBottlesRoot(Collector* collector, const std::string& data, bool flatpak) {
  std::vector<std::string> folders = {data + "/bottles"};
  KvNode settings;
  // The custom path is searched as well as the default one. A bottle reached both ways does no
  // harm, since AddGame keeps a folder once by its real path.
  if (ReadYaml(collector, data + "/data.yml", &settings) && !settings.Get("custom_bottles_path").empty())
    folders.push_back(settings.Get("custom_bottles_path"));
  for (const std::string& folder : folders) {
    collector->Looked(folder + "/*");
    for (const std::string& name : FolderNames(folder)) AddBottle(collector, folder + "/" + name, flatpak);
  }
}

}  // namespace

void SearchBottles(Collector* collector) {
  const SearchEnv& env = collector->env();
  SearchBottlesRoot(collector, env.dataHome + "/bottles", false);
  SearchBottlesRoot(collector, env.home + "/.var/app/com.usebottles.bottles/data/bottles", true);
}

}  // namespace launchers
