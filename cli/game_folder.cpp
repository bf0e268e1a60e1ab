#include "cli/game_folder.h"

#include <cstdio>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "texts/status_texts.h"

bool ChooseGameFolder(const CliOptions& options, char (&folder)[platform::kPathSize]) {
  if (options.folder)
    ApplyCommandLine(options.folder, folder);
  else
    DetectGameFolder(folder);
  if (IsGameFolder(folder)) return true;
  std::fprintf(stderr, "%s\n", kNotFoundText);
  if (folder[0]) std::fprintf(stderr, "\n(looked in %s)\n", folder);
  return false;
}

// The question goes to standard error with the other messages; the answer
// comes from standard input.
bool ConfirmOrYes(const CliOptions& options, const char* question) {
  if (options.yes) return true;
  std::fprintf(stderr, "%s [y/N] ", question);
  std::fflush(stderr);
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}
