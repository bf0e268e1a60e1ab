#include "ui/command_line.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

// Shown in a message box, which breaks lines wider than about 300 pixels:
// every line stays short, and a switch's words sit indented under it.
const char kWindowCommandHelp[] =
    "TH2Patch13.exe [GAME_FOLDER]\n"
    "TH2Patch13.exe [/S | /VERIFY | /RESTORE]\n"
    "\t[/LOG=FILE] [/D=GAME_FOLDER]\n\n"
    "/S\n\tinstall without a window or questions;\n\tthe \"No Warranty\" terms count as accepted\n"
    "/VERIFY\n\tcheck the installed game against this\n\tpatch, without a window\n"
    "/RESTORE\n\tundo the patch, without a window\n"
    "/D=PATH\n\tthe game folder: the rest of the line,\n\tspaces included\n"
    "/LOG=FILE\n\twrite every status text and a summary\n\tinto FILE\n"
    "/?\n\tthis list\n\n"
    "Exit codes without a window:\n"
    "\t0  done: installed, checked or restored\n"
    "\t1  failed or found differences (see the log)\n"
    "\t2  bad command line\n"
    "\t3  no game found";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One word: blanks end it except inside double quotes, which are dropped
// ("/LOG=C:\My Logs\th2.txt" and /LOG="C:\My Logs\th2.txt" are one word,
// as launchers quote an argument with spaces). Returns where the next word
// may start.
const char* NextWord(const char* at, std::string* word) {
  word->clear();
  bool quoted = false;
  for (; *at && (quoted || !IsBlank(*at)); ++at) {
    if (*at == '"')
      quoted = !quoted;
    else
      word->push_back(*at);
  }
  return at;
}

const char* SkipBlanks(const char* at) {
  while (IsBlank(*at)) ++at;
  return at;
}

// Whether `word` is the switch `name` (any letter case); a name that ends in
// '=' takes a value and only has to start the word.
bool IsSwitch(const std::string& word, const char* name) {
  std::size_t length = std::strlen(name);
  if (word.size() < length || (name[length - 1] != '=' && word.size() != length)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

bool IsAnySwitch(const std::string& word) {
  for (const char* name : {"/S", "/?", "/D=", "/LOG=", "/VERIFY", "/RESTORE"})
    if (IsSwitch(word, name)) return true;
  return false;
}

bool Fail(WindowCommand* command, const std::string& word, const char* why) {
  std::snprintf(command->problem, sizeof command->problem, "%.60s: %s", word.c_str(), why);
  return false;
}

// As NSIS has it, /D= takes the rest of the line, so a folder with spaces
// needs no quotes; quotes a launcher put around it are dropped (a Windows
// path holds none), and so are blanks at the end.
bool TakeFolder(const char* rest, WindowCommand* command) {
  std::string folder;
  for (const char* at = rest; *at; ++at)
    if (*at != '"') folder.push_back(*at);
  while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
  folder.erase(0, 3);  // the switch itself
  if (folder.empty()) return false;
  std::strncpy(command->folder, folder.c_str(), sizeof command->folder - 1);
  return true;
}

}  // namespace

bool ParseWindowCommandLine(const char* text, WindowCommand* command) {
  *command = WindowCommand();
  if (!text) return true;
  std::string word;
  NextWord(SkipBlanks(text), &word);
  if (!IsAnySwitch(word)) {
    std::strncpy(command->folder, text, sizeof command->folder - 1);
    return true;
  }
  command->switches = true;
  // A silent install shows nothing, also when a later word is not understood.
  for (const char* at = SkipBlanks(text); *at; at = SkipBlanks(NextWord(at, &word))) {
    NextWord(at, &word);
    if (IsSwitch(word, "/D=")) break;
    if (IsSwitch(word, "/S") || IsSwitch(word, "/VERIFY") || IsSwitch(word, "/RESTORE")) command->silent = true;
  }
  for (const char* at = SkipBlanks(text); *at;) {
    const char* next = NextWord(at, &word);
    if (IsSwitch(word, "/S")) {
      command->silent = true;
    } else if (IsSwitch(word, "/VERIFY") || IsSwitch(word, "/RESTORE")) {
      const WindowTask task = IsSwitch(word, "/VERIFY") ? WindowTask::kVerify : WindowTask::kRestore;
      if (command->task != WindowTask::kInstall && command->task != task)
        return Fail(command, word, "/VERIFY and /RESTORE exclude each other");
      command->task = task;
      command->silent = true;
    } else if (IsSwitch(word, "/?")) {
      command->help = true;
    } else if (IsSwitch(word, "/LOG=")) {
      if (word.size() == 5) return Fail(command, word, "no log file given");
      if (word.size() - 5 >= sizeof command->logFile) return Fail(command, word, "the log file's path is too long");
      std::strcpy(command->logFile, word.c_str() + 5);
    } else if (IsSwitch(word, "/D=")) {
      if (!TakeFolder(at, command)) return Fail(command, word, "no folder given");
      break;
    } else {
      return Fail(command, word, "not a switch of this installer (a folder goes after /D=)");
    }
    at = SkipBlanks(next);
  }
  return true;
}
