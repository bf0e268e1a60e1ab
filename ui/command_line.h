// The window program's command line. As ever, the text is the game folder;
// switches for unattended installs count only when the text starts with one,
// so every folder that worked before still does:
//   /S          silent: no window, no message boxes, the exit code tells
//   /D=PATH     the game folder: the rest of the line, spaces included
//   /LOG=FILE   every status text and a summary of the install into FILE
//               (a FILE with spaces in double quotes)
//   /?          a box that lists the switches
// Switch names take any letter case.
#pragma once

#include <cstddef>

struct WindowCommand {
  bool switches = false;  // the text started with a switch
  bool silent = false;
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
