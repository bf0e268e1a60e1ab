/*
 * Turns the argument vector into a CliOptions and holds the help text. ParseCliOptions runs
 * getopt_long over the two tables, sends the working modes through SetMode so that two different
 * ones clash, then takes the remaining operand as the game folder and checks that the mode accepts
 * one. The folder and prefix it stores point into argv and are not copies, so argv must outlive
 * them.
 */
#include "cli/options.h"

#include <getopt.h>

#include "engine/pack_threads.h"
#include "pack/pack_writer.h"
#include "platform/option_error.h"

namespace {

// The leading colon makes getopt return ':' for a missing argument, apart from the '?' of an
// unknown option. The letters that stand for long options only, such as 'u' or 't', are left out
// here, so "-u" stays an unknown option.
const char kShortOptions[] = ":yhV";
// With a null flag, getopt_long returns the letter in the last field, which the switch below
// handles. The all-zero entry marks the end of the table and must stay last.
const option kLongOptions[] = {
    {"yes", no_argument, nullptr, 'y'},
    {"restore", no_argument, nullptr, 'u'},
    {"verify", no_argument, nullptr, 'c'},
    {"list", no_argument, nullptr, 'l'},
    {"list-games", no_argument, nullptr, 'g'},
    {"prefix", required_argument, nullptr, 'p'},
    {"readme", no_argument, nullptr, 'r'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"threads", required_argument, nullptr, 't'},
    {nullptr, 0, nullptr, 0},
};

// A second mode on one command line is a usage error, not a silent choice.
bool SetMode(CliOptions* options, CliMode mode, const char* name, std::FILE* err) {
  // kInstall is the default and so also means that no mode was chosen yet. "--list --list" passes,
  // while "--list --verify" fails with a message that names --verify.
  if (options->mode != CliMode::kInstall && options->mode != mode) {
    std::fprintf(err, "th2patch13: %s cannot be combined with another mode\n", name);
    return false;
  }
  options->mode = mode;
  return true;
}

}  // namespace

bool ParseCliOptions(int argc, char** argv, CliOptions* options, std::FILE* err) {
  // Silences getopt's own messages, which would go to standard error and not to `err`.
  opterr = 0;
  optind = 0;  // zero makes getopt forget any earlier parse
  int code;
  while ((code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
    bool ok = true;
    switch (code) {
      case 'y':
        options->yes = true;
        break;
      case 'u':
        ok = SetMode(options, CliMode::kRestore, "--restore", err);
        break;
      case 'c':
        ok = SetMode(options, CliMode::kVerify, "--verify", err);
        break;
      case 'l':
        ok = SetMode(options, CliMode::kList, "--list", err);
        break;
      case 'g':
        ok = SetMode(options, CliMode::kListGames, "--list-games", err);
        break;
      case 'p':
        // "--prefix=" with nothing after it, as an unset shell variable leaves it, arrives as an
        // empty text.
        if (!*optarg) {
          std::fprintf(err, "th2patch13: --prefix takes a Wine prefix folder\n");
          return false;
        }
        // A repeated --prefix replaces the one before it.
        options->prefix = optarg;
        break;
      case 'r':
        ok = SetMode(options, CliMode::kReadme, "--readme", err);
        break;
      case 't':
        // `threads` keeps 0 for "not given", which Install reads as leave to look at the
        // environment variable.
        if (!ParseThreadCount(optarg, &options->threads)) {
          std::fprintf(err, "th2patch13: --threads takes a count from 1 to %u, not '%s'\n", kMaxPackThreads, optarg);
          return false;
        }
        break;
      // Help and version end the parse at once and bypass SetMode: "--list --help" shows the help,
      // and mistakes further along the line are not reported.
      case 'h':
        options->mode = CliMode::kHelp;
        return true;
      case 'V':
        options->mode = CliMode::kVersion;
        return true;
      default:
        ReportOptionError("th2patch13", code, argv, err);
        return false;
    }
    if (!ok) return false;
  }
  // GNU getopt moves operands behind the options, so those left start at optind wherever they were
  // typed. For an unquoted "/games/Tarnhold II", the folder becomes "/games/Tarnhold" and the
  // message below names "II".
  if (optind < argc) options->folder = argv[optind++];
  if (optind < argc) {
    std::fprintf(err, "th2patch13: one GAME_DIR only (quote a path with spaces): %s\n", argv[optind]);
    return false;
  }
  // --help and --version have returned by now. The modes left that take no folder are --list,
  // --list-games and --readme, which is why the message can treat its last case as --readme.
  bool takesFolder =
      options->mode == CliMode::kInstall || options->mode == CliMode::kRestore || options->mode == CliMode::kVerify;
  if (options->folder && !takesFolder) {
    std::fprintf(err, "th2patch13: %s takes no GAME_DIR\n",
                 options->mode == CliMode::kList        ? "--list"
                 : options->mode == CliMode::kListGames ? "--list-games"
                                                        : "--readme");
    return false;
  }
  return true;
}

// The text is fixed, so a new option needs a line here as well as an entry in the table and a case
// in the switch. The thread limit is spelled out as 64, whereas the parser's message prints
// kMaxPackThreads; the two must be kept equal by hand.
void PrintCliHelp(std::FILE* out) {
  std::fputs(
      "usage: th2patch13 [--yes] [--threads N] [--prefix PREFIX] [GAME_DIR]\n"
      "       th2patch13 --restore [--yes] [--prefix PREFIX] [GAME_DIR]\n"
      "       th2patch13 --verify [--prefix PREFIX] [GAME_DIR]\n"
      "       th2patch13 --list-games [--prefix PREFIX]\n"
      "       th2patch13 --list\n"
      "       th2patch13 --readme\n"
      "\n"
      "Installs Tarnhold II patch 1.3 into GAME_DIR, or into the game found in the\n"
      "Wine prefixes of Steam, Lutris, Bottles, Heroic, winetricks, PlayOnLinux,\n"
      "CrossOver and plain Wine ($WINEPREFIX, ~/.wine) when none is given; with\n"
      "several, it asks which on a terminal. The folder is recorded in the registry\n"
      "of the prefix the game runs from. A failed or stopped install undoes its\n"
      "changes; the next run undoes one that was killed.\n"
      "\n"
      "  -y, --yes          install or restore without asking first\n"
      "      --threads N    compress the pack on N threads, 1 to 64 (1: on the\n"
      "                     install's own); default $TH2_THREADS, else one per processor\n"
      "      --restore      undo the patch: the game folder as it was before it was\n"
      "                     installed (files added since are kept aside and listed)\n"
      "      --verify       check the installed files and pack against the payload\n"
      "      --prefix PREFIX  search only that Wine prefix (and the launchers' games\n"
      "                     that use it), and record the folder there\n"
      "      --list-games   list every game folder found: FOLDER, PREFIX, WHERE, by tabs\n"
      "      --list         list the payload's entries and where each one goes\n"
      "      --readme       write the readme to $TEMP and open it with xdg-open\n"
      "  -h, --help         show this help\n"
      "  -V, --version      show the version\n"
      "\n"
      "Messages and the progress bar go to standard error, the result to standard\n"
      "output.\n"
      "\n"
      "Exit status: 0 done (--verify: all as the payload has it), 1 failed (--verify:\n"
      "something is missing or differs), 2 bad command line (or several games found\n"
      "and no terminal to choose on), 3 no game found,\n"
      "4 declined, 130 stopped by Ctrl-C, SIGTERM or SIGHUP (changes undone).\n",
      out);
}
