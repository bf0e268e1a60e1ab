/*
 * Finds the game folder when the command line names none, and works out which Wine prefix a given
 * folder runs from. ListGamesCommand and FindGame both start from SearchAsAsked and report an
 * empty result through PrintNoGame; the first prints the hits, the second takes a single hit or
 * asks for a number. PrefixOfFolder makes its own search, which --prefix does not limit, to tie a
 * folder to a launcher or to a prefix's drives. Only the --list-games lines go to standard output;
 * questions, notes and errors go to standard error.
 */
#include "cli/game_search.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exit_codes.h"
#include "platform/posix_paths.h"

using launchers::FoundGame;
using launchers::Search;

namespace {

// A "-" for an empty text keeps the middle column of a line from being blank between its two tabs.
std::string Column(const std::string& text) { return text.empty() ? "-" : text; }

void PrintGameLine(std::FILE* out, const FoundGame& game) {
  std::fprintf(out, "%s\t%s\t%s\n", game.folder.c_str(), Column(game.prefix).c_str(), game.where.c_str());
}

void PrintNoGame(const Search& search) {
  std::fprintf(stderr, "No Tarnhold II game folder was found. Looked at:\n");
  for (const std::string& place : search.looked) std::fprintf(stderr, "  %s\n", place.c_str());
  for (const std::string& note : search.notes) std::fprintf(stderr, "Skipped %s\n", note.c_str());
  std::fprintf(stderr,
               "Try:\n"
               "  th2patch13 GAME_DIR              the game folder itself\n"
               "  th2patch13 --prefix PREFIX       the Wine prefix the game is installed in\n"
               "  WINEPREFIX=PREFIX th2patch13     the same, as Wine programs take it\n"
               "A Steam game: start a Steam game once with Proton so that its prefix exists.\n");
}

// The answer's number, 1 to `count`, as an index; -1 for anything else: a
// number with more after it ("2x", "1 2") is refused, not taken in part.
int ChoiceIn(const char* answer, std::size_t count) {
  // With a count of 3, " 2\n" skips the blank, reads 2 and gives index 1; "2x" stops at the x and
  // gives -1; "0" and "4" are out of range and give -1.
  const char* at = answer;
  while (*at == ' ' || *at == '\t') ++at;
  // strtol alone would accept a sign and skip line breaks, so this test is what refuses "+2" and
  // an empty line. The cast is needed because isdigit is undefined for negative char values.
  if (!std::isdigit(static_cast<unsigned char>(*at))) return -1;
  char* end = nullptr;
  const long choice = std::strtol(at, &end, 10);
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (*end != '\n' && *end != '\0') return -1;
  if (choice < 1 || static_cast<unsigned long>(choice) > count) return -1;
  return static_cast<int>(choice - 1);
}

// A numbered choice on the terminal; -1 when none was made.
int AskWhich(const Search& search) {
  std::fprintf(stderr, "Several Tarnhold II game folders were found:\n");
  for (std::size_t i = 0; i < search.games.size(); ++i) {
    std::fprintf(stderr, "  %zu) ", i + 1);
    PrintGameLine(stderr, search.games[i]);
  }
  std::fprintf(stderr, "Which one (1-%zu)? ", search.games.size());
  std::fflush(stderr);
  // Holds 14 characters and the newline; fgets keeps the last byte for the terminator.
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) return -1;
  // A line longer than the buffer is refused too.
  if (!std::strchr(answer, '\n') && !std::feof(stdin)) return -1;
  return ChoiceIn(answer, search.games.size());
}

// The prefix whose drive_c holds `folder`: the folder above a "drive_c" on
// its way up.
std::string DriveCPrefix(const std::string& folder) {
  // For "/home/u/.wine/drive_c/Games", `at` is 13 and `end` 21, so the prefix is the first 13
  // characters, "/home/u/.wine". The character at `end` must be a slash or the end of the text,
  // which passes over names such as "/drive_c_old". The scan runs from the left, so the outermost
  // prefix wins.
  for (std::size_t at = folder.find("/drive_c"); at != std::string::npos; at = folder.find("/drive_c", at + 1)) {
    const std::size_t end = at + 8;
    if (end != folder.size() && folder[end] != '/') continue;
    const std::string prefix = folder.substr(0, at);
    // A folder that merely happens to be called drive_c does not settle it; the scan goes on to a
    // deeper one.
    if (launchers::IsWinePrefix(prefix)) return prefix;
  }
  return "";
}

// Whether `folder` lies below a drive of the prefix other than its root (Z:).
bool DosDeviceHolds(const std::string& prefix, const std::string& folder) {
  for (char drive = 'a'; drive <= 'y'; ++drive) {
    const std::string root = launchers::RealPath(platform::DriveRootIn(prefix, drive));
    // A drive letter mapped to "/" would hold every folder and so prove nothing about this prefix.
    if (root.empty() || root == "/") continue;
    // The slash test keeps "/mnt/games" from claiming "/mnt/games2". `root` is resolved, so
    // `folder` must be too, or a link on the way would hide a match.
    if (folder.compare(0, root.size(), root) == 0 && (folder.size() == root.size() || folder[root.size()] == '/'))
      return true;
  }
  return false;
}

}  // namespace

Search SearchAsAsked(const CliOptions& options) {
  const std::string only = options.prefix ? launchers::RealPath(options.prefix) : "";
  // `only` is empty both without --prefix and when the given one does not resolve. Without this
  // stop a mistyped prefix would start the same search as no --prefix at all.
  if (options.prefix && only.empty()) {
    Search none;
    none.looked.push_back(std::string(options.prefix) + " (not there)");
    return none;
  }
  return launchers::FindGames(launchers::SearchEnv::FromProcess(), only);
}

int ListGamesCommand(const CliOptions& options) {
  const Search search = SearchAsAsked(options);
  for (const std::string& note : search.notes) std::fprintf(stderr, "Note: skipped %s\n", note.c_str());
  if (search.games.empty()) {
    PrintNoGame(search);
    return kExitNoGame;
  }
  for (const FoundGame& game : search.games) PrintGameLine(stdout, game);
  return kExitOk;
}

int FindGame(const CliOptions& options, FoundGame* game) {
  const Search search = SearchAsAsked(options);
  if (search.games.empty()) {
    PrintNoGame(search);
    return kExitNoGame;
  }
  // Index 0 is the single hit; only a list of two or more changes it.
  int chosen = 0;
  if (search.games.size() > 1) {
    // --yes means no questions, and without a terminal on standard input there is nobody to ask.
    // The first hit is not taken by default, since the caller could then work on the wrong copy.
    // `game` stays untouched on this and the other failing paths.
    if (options.yes || !isatty(STDIN_FILENO)) {
      std::fprintf(stderr, "Several Tarnhold II game folders were found; nothing was changed. Name one:\n");
      for (const FoundGame& found : search.games) {
        std::fprintf(stderr, "  ");
        PrintGameLine(stderr, found);
      }
      std::fprintf(stderr, "as GAME_DIR, or limit the search with --prefix PREFIX.\n");
      return kExitUsage;
    }
    chosen = AskWhich(search);
    if (chosen < 0) {
      std::fprintf(stderr, "No game chosen; nothing was changed.\n");
      return kExitUsage;
    }
  }
  *game = search.games[static_cast<std::size_t>(chosen)];
  return kExitOk;
}

std::string PrefixOfFolder(const CliOptions& options, const std::string& folder, std::string* how, std::string* run) {
  // Folders are compared as text below, so this one has to be in its resolved form.
  const std::string real = launchers::RealPath(folder);
  const Search search = launchers::FindGames(launchers::SearchEnv::FromProcess());
  // The launcher that runs this folder, when one does: its own runner keeps
  // the prefix as that launcher's Wine left it.
  const FoundGame* known = nullptr;
  // The first entry with this folder and a prefix wins. `known` points into `search`, which must
  // therefore stay alive and unchanged until the return.
  for (const FoundGame& game : search.games)
    if (!known && game.folder == real && !game.prefix.empty()) known = &game;
  // --prefix goes before the drive_c on the path. The launcher's run line is used only when its
  // prefix is this same one; otherwise the program would be run in another prefix than the one
  // returned.
  std::string prefix = options.prefix ? std::string(options.prefix) : DriveCPrefix(real);
  if (!prefix.empty()) {
    *how = options.prefix ? "given with --prefix" : "its drive_c holds the game folder";
    *run = known && known->prefix == launchers::RealPath(prefix) ? known->run : launchers::WineRunLine(prefix);
    return prefix;
  }
  if (known) {
    *how = "where " + known->where + " runs it";
    *run = known->run;
    return known->prefix;
  }
  // The last resort: a prefix that reaches the folder only through a drive letter. If several do,
  // the order of the search decides.
  for (const FoundGame& game : search.games)
    if (!game.prefix.empty() && DosDeviceHolds(game.prefix, real)) {
      *how = "one of its drives holds the game folder";
      *run = launchers::WineRunLine(game.prefix);
      return game.prefix;
    }
  // `how` and `run` are not written here, so a caller must test for the empty result before using
  // them.
  return "";
}
