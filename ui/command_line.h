// The window program's command line. As ever, the text is the game folder;
// switches for unattended installs count only when the text starts with one,
// so every folder that worked before still does:
//   /S          silent: no window, no message boxes, the exit code tells
//   /D=PATH     the game folder: the rest of the line, spaces included
//   /LOG=FILE   every status text and a summary of the install into FILE
//               (a FILE with spaces in double quotes)
//   /VERIFY     check the installed game against the payload, silently
//   /RESTORE    undo the patch, silently
//   /?          a box that lists the switches
// Switch names take any letter case.
#pragma once

#include <cstddef>

// What the program does.
enum class WindowTask { kInstall, kVerify, kRestore };

struct WindowCommand {
  bool switches = false;  // the text started with a switch
  bool silent = false;    // also set by /VERIFY and /RESTORE
  WindowTask task = WindowTask::kInstall;
  bool help = false;
  char folder[260] = {};   // for ApplyCommandLine: the text, or /D='s value
  char logFile[260] = {};  // empty: no log
  char problem[128] = {};  // set when the switches were not understood
};

// Fills `command`; false (with `problem` saying why) when the text starts
// with a switch but the rest is not understood.
bool ParseWindowCommandLine(const char* text, WindowCommand* command);

// The text of the /? box.
extern const char kWindowCommandHelp[];
