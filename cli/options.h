// The command line of th2patch13.
#pragma once

#include <cstdio>

enum class CliMode { kInstall, kRestore, kVerify, kList, kListGames, kReadme, kHelp, kVersion };

struct CliOptions {
  CliMode mode = CliMode::kInstall;
  bool yes = false;              // install or restore without asking
  const char* folder = nullptr;  // GAME_DIR, when given
  const char* prefix = nullptr;  // --prefix PREFIX: the Wine prefix to search and record in
  unsigned threads = 0;          // --threads N; 0 when not given
};

// Parses argv with getopt_long: options may follow operands, "--opt=value"
// and "--" work as in every GNU tool. On a usage error it says why on `err`
// and returns false.
bool ParseCliOptions(int argc, char** argv, CliOptions* options, std::FILE* err);

// The full help text.
void PrintCliHelp(std::FILE* out);
