#include "cli/game_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/game_search.h"
#include "cli/wrap_text.h"
#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/exit_codes.h"
#include "platform/posix_paths.h"
#include "texts/terminal_texts.h"

namespace {

// The record and every Wine path of this run go to the prefix the game runs
// from: the platform layer takes it from $WINEPREFIX, as Wine does.
void UsePrefix(const std::string& prefix, const std::string& how) {
  if (prefix.empty()) {
    const std::string own = platform::WinePrefixFolder();
    PutWrapped("Wine prefix: " + own + " (no prefix of the game's own is known)\n", stderr, {own});
    return;
  }
  setenv("WINEPREFIX", prefix.c_str(), 1);
  PutWrapped("Wine prefix: " + prefix + " (" + how + ")\n", stderr, {prefix});
}

// The command line stays whole, to be copied as it is.
void PrintRunLine(const std::string& run, const std::string& prefix) {
  if (!run.empty())
    std::fprintf(stderr, "To run the window program there: %s TH2Patch13.exe\n", run.c_str());
  else if (prefix.empty())
    std::fprintf(stderr, "A Steam game gets its prefix when it is started once with Proton.\n");
}

}  // namespace

int ChooseGameFolder(const CliOptions& options, char (&folder)[platform::kPathSize]) {
  if (!options.folder) {
    launchers::FoundGame game;
    const int code = FindGame(options, &game);
    if (code != kExitOk) return code;
    ApplyCommandLine(game.folder.c_str(), folder);
    PutWrapped("Found by " + game.where + ": " + game.folder + "\n", stderr, {game.folder});
    UsePrefix(game.prefix, "where " + game.where + " runs it");
    PrintRunLine(game.run, game.prefix);
    return kExitOk;
  }
  ApplyCommandLine(options.folder, folder);
  if (!IsGameFolder(folder)) {
    PutWrapped(std::string(kTerminalNotFoundText) + "\n", stderr);
    if (folder[0]) PutWrapped(std::string("\n(looked in ") + folder + ")\n", stderr, {folder});
    return kExitNoGame;
  }
  std::string how, run;
  const std::string prefix = PrefixOfFolder(options, folder, &how, &run);
  UsePrefix(prefix, how);
  if (!prefix.empty()) PrintRunLine(run, prefix);
  return kExitOk;
}

// The question goes to standard error with the other messages; the answer
// comes from standard input.
bool ConfirmOrYes(const CliOptions& options, const char* question, const char* folder) {
  if (options.yes) return true;
  // The last line ends in the prompt, the answer typed after it.
  std::string prompt = WrapText(std::string(question) + " [y/N]", TerminalWidth(stderr), {folder});
  std::fprintf(stderr, "%s ", prompt.c_str());
  std::fflush(stderr);
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}
