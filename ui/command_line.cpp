#include "ui/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

const char kDefaultLogName[] = "TH2Patch13.log";

// Shown in a message box, which breaks lines wider than about 300 pixels:
// every line stays short, and a switch's words sit indented under it.
const char kWindowCommandHelp[] =
    "TH2Patch13.exe [GAME_FOLDER]\n"
    "TH2Patch13.exe [/S | /VERIFY | /RESTORE]\n"
    "\t[/LOG[=FILE]] [/D=GAME_FOLDER]\n\n"
    "/S\n\tinstall without a window or questions;\n\tthe \"No Warranty\" terms count as accepted\n"
    "/VERIFY\n\tcheck the installed game against this\n\tpatch, without a window\n"
    "/RESTORE\n\tundo the patch, without a window\n"
    "/D=PATH\n\tthe game folder: the rest of the line,\n\tspaces included, so it comes last\n"
    "/LOG=FILE\n\twrite every status text and a summary\n\tinto FILE\n"
    "/LOG\n\tthe same into %TEMP%\\TH2Patch13.log\n"
    "/?\n\tthis list\n\n"
    "Also taken: /SILENT and /VERYSILENT (as /S),\n"
    "/DIR=\"PATH\" (as /D=, anywhere on the line),\n"
    "/SUPPRESSMSGBOXES, /NORESTART, /SP-\nand /NOCANCEL (nothing to do)\n\n"
    "Exit codes without a window:\n"
    "\t0  done: installed, checked or restored\n"
    "\t1  failed or found differences (see the log)\n"
    "\t2  bad command line\n"
    "\t3  no game found";

namespace {

enum class Kind { kSilent, kNothingToDo, kHelp, kFolderRest, kFolderWord, kLog, kLogInTemp, kVerify, kRestore };

struct Switch {
  const char* name;  // ending in '=': takes a value, joined to it
  Kind kind;
};

const Switch kSwitches[] = {
    {"/S", Kind::kSilent},
    {"/SILENT", Kind::kSilent},
    {"/VERYSILENT", Kind::kSilent},
    // Without a window there is no box, no restart, no page before the
    // install and no Cancel button; with it, the window asks as ever.
    {"/SUPPRESSMSGBOXES", Kind::kNothingToDo},
    {"/NORESTART", Kind::kNothingToDo},
    {"/SP-", Kind::kNothingToDo},
    {"/NOCANCEL", Kind::kNothingToDo},
    {"/?", Kind::kHelp},
    {"/D=", Kind::kFolderRest},
    {"/DIR=", Kind::kFolderWord},
    {"/LOG=", Kind::kLog},
    {"/LOG", Kind::kLogInTemp},
    {"/VERIFY", Kind::kVerify},
    {"/RESTORE", Kind::kRestore},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* at) {
  while (IsBlank(*at)) ++at;
  return at;
}

// One word: blanks end it except inside double quotes, which are dropped
// ("/LOG=C:\My Logs\th2.txt" and /LOG="C:\My Logs\th2.txt" are one word,
// as launchers quote an argument with spaces). Returns where the next word
// starts.
const char* NextWord(const char* at, std::string* word) {
  word->clear();
  bool quoted = false;
  for (; *at && (quoted || !IsBlank(*at)); ++at) {
    if (*at == '"')
      quoted = !quoted;
    else
      word->push_back(*at);
  }
  return SkipBlanks(at);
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

const Switch* FindSwitch(const std::string& word) {
  for (const Switch& known : kSwitches)
    if (IsSwitch(word, known.name)) return &known;
  return nullptr;
}

bool Fail(WindowCommand* command, const std::string& word, const char* why) {
  std::snprintf(command->problem, sizeof command->problem, "%.60s: %s", word.c_str(), why);
  return false;
}

// The log's path from /LOG=FILE or a bare /LOG; null when it is set, else why not.
const char* TakeLog(const std::string& word, Kind kind, const char* temp, WindowCommand* command) {
  std::string path;
  if (kind == Kind::kLog) {
    path = word.substr(std::strlen("/LOG="));
    if (path.empty()) return "no log file given";
  } else {
    if (!temp || !temp[0]) return "no TEMP folder for the log: give /LOG=FILE";
    path = temp;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += kDefaultLogName;
  }
  if (path.size() >= sizeof command->logFile) return "the log file's path is too long";
  std::strcpy(command->logFile, path.c_str());
  return nullptr;
}

// Overlong folders are cut to the buffer, as a plain folder on the line is.
bool TakeFolder(const std::string& folder, WindowCommand* command) {
  if (folder.empty()) return false;
  std::snprintf(command->folder, sizeof command->folder, "%s", folder.c_str());
  return true;
}

// As NSIS has it, /D= takes the rest of the line, so a folder with spaces
// needs no quotes; quotes a launcher put around it are dropped (a Windows
// path holds none), and so are blanks at the end. A switch in that rest was
// meant as one and put after /D= by mistake: taken into the folder, it would
// send the run to look for the game elsewhere and lose its own effect.
bool TakeRestOfLine(const char* at, WindowCommand* command) {
  std::string word;
  for (const char* rest = NextWord(at, &word); *rest;) {
    rest = NextWord(rest, &word);
    if (FindSwitch(word)) return Fail(command, word, "follows /D=, which takes the rest of the line: put /D= last");
  }
  std::string folder;
  for (const char* c = at; *c; ++c)
    if (*c != '"') folder.push_back(*c);
  while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
  folder.erase(0, std::strlen("/D="));
  if (!TakeFolder(folder, command)) return Fail(command, "/D=", "no folder given");
  return true;
}

bool ReadSwitches(const char* text, const char* temp, WindowCommand* command) {
  std::string word;
  bool folderGiven = false;
  for (const char* at = SkipBlanks(text); *at;) {
    const char* next = NextWord(at, &word);
    const Switch* found = FindSwitch(word);
    if (!found) return Fail(command, word, "not a switch of this installer (a folder goes after /D=)");
    switch (found->kind) {
      case Kind::kSilent:
        command->silent = true;
        break;
      case Kind::kNothingToDo:
        break;
      case Kind::kHelp:
        command->help = true;
        break;
      case Kind::kVerify:
      case Kind::kRestore: {
        const WindowTask task = found->kind == Kind::kVerify ? WindowTask::kVerify : WindowTask::kRestore;
        if (command->task != WindowTask::kInstall && command->task != task)
          return Fail(command, word, "/VERIFY and /RESTORE exclude each other");
        command->task = task;
        command->silent = true;
        break;
      }
      case Kind::kLog:
      case Kind::kLogInTemp:
        if (const char* why = TakeLog(word, found->kind, temp, command)) return Fail(command, word, why);
        break;
      case Kind::kFolderWord:
        if (folderGiven) return Fail(command, word, "the game folder is given twice");
        if (!TakeFolder(word.substr(std::strlen("/DIR=")), command)) return Fail(command, word, "no folder given");
        folderGiven = true;
        break;
      case Kind::kFolderRest:
        if (folderGiven) return Fail(command, word, "the game folder is given twice");
        return TakeRestOfLine(at, command);
    }
    at = next;
  }
  return true;
}

// What a refused line asked for: an unattended run stays without boxes, and
// its refusal goes into the log it named.
void ReadIntent(const char* text, const char* temp, WindowCommand* command) {
  std::string word;
  for (const char* at = SkipBlanks(text); *at;) {
    at = NextWord(at, &word);
    const Switch* found = FindSwitch(word);
    if (!found) continue;
    if (found->kind == Kind::kSilent || found->kind == Kind::kVerify || found->kind == Kind::kRestore)
      command->silent = true;
    if (found->kind == Kind::kLog || found->kind == Kind::kLogInTemp) {
      WindowCommand scratch;
      if (!TakeLog(word, found->kind, temp, &scratch)) std::strcpy(command->logFile, scratch.logFile);
    }
  }
}

}  // namespace

bool ParseWindowCommandLine(const char* text, const char* temp, WindowCommand* command) {
  *command = WindowCommand();
  if (!text) return true;
  std::string word;
  NextWord(SkipBlanks(text), &word);
  if (!FindSwitch(word)) {
    std::snprintf(command->folder, sizeof command->folder, "%s", text);
    return true;
  }
  command->switches = true;
  if (ReadSwitches(text, temp, command)) return true;
  ReadIntent(text, temp, command);
  return false;
}
