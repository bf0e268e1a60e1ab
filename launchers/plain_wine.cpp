// Plain Wine, winetricks, PlayOnLinux and CrossOver: folders of prefixes.
#include "launchers/collector.h"

namespace launchers {

namespace {

// Every prefix directly below `folder`, named "<launcher> <name>".
void AddPrefixesBelow(Collector* collector, const std::string& folder, const std::string& launcher) {
  collector->Looked(folder + "/*");
  for (const std::string& name : FolderNames(folder)) {
    const std::string prefix = folder + "/" + name;
    // The test keeps out other files and folders that happen to lie beside the prefixes.
    if (IsWinePrefix(prefix)) collector->AddPrefix(prefix, launcher + " " + name, WineRunLine(prefix));
  }
}

}  // namespace

void SearchPlainWine(Collector* collector) {
  const SearchEnv& env = collector->env();
  // The prefix from the environment comes in addition to ~/.wine, not in its place.
  if (!env.winePrefix.empty()) collector->AddPrefix(env.winePrefix, "wine", WineRunLine(env.winePrefix));
  collector->AddPrefix(env.home + "/.wine", "wine", WineRunLine(env.home + "/.wine"));
  // A configured winetricks folder replaces the default one below dataHome; the two are not both
  // searched.
  AddPrefixesBelow(collector, env.winePrefixes.empty() ? env.dataHome + "/wineprefixes" : env.winePrefixes,
                   "winetricks");
  AddPrefixesBelow(collector, env.home + "/.PlayOnLinux/wineprefix", "playonlinux");
  AddPrefixesBelow(collector, env.home + "/.cxoffice", "crossover");
}

}  // namespace launchers
