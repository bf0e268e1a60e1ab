// The window program's command line. As ever, the text is the game folder;
// switches for unattended installs count only when the text starts with one,
// so every folder that worked before still does:
//   /S          silent: no window, no message boxes, the exit code tells
//   /D=PATH     the game folder: the rest of the line, spaces included, so
//               it comes last (a switch after it is refused, not taken
//               into the folder)
//   /DIR=PATH   the game folder, anywhere on the line (quoted with spaces)
//   /LOG=FILE   every status text and a summary of the install into FILE
//               (a FILE with spaces in double quotes); missing folders on
//               the way to it are made
//   /LOG        the same into %TEMP%\TH2Patch13.log
//   /VERIFY     check the installed game against the payload, silently
//   /RESTORE    undo the patch, silently
//   /?          a box that lists the switches
// and, as other installers' scripts pass them, /SILENT and /VERYSILENT for
// /S, and /SUPPRESSMSGBOXES, /NORESTART, /SP- and /NOCANCEL, which ask for
// nothing this program would do otherwise. Switch names take any letter case.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// What the program does.
enum class WindowTask { kInstall, kVerify, kRestore };

// The name of the log a bare /LOG writes in the temporary folder.
extern const char kDefaultLogName[];

struct WindowCommand {
  bool switches = false;  // the text started with a switch
  bool silent = false;    // also set by /VERIFY and /RESTORE
  WindowTask task = WindowTask::kInstall;
  bool help = false;
  char folder[platform::kPathSize] = {};   // for ApplyCommandLine: the text, or the folder's switch's value
  char logFile[platform::kPathSize] = {};  // empty: no log
  char problem[192] = {};                  // set when the switches were not understood
};

// Fills `command`; false (with `problem` saying why) when the text starts
// with a switch but the rest is not understood. Even then `silent` and
// `logFile` are what the text asked for, so that a refusal is logged and
// shows no box when the run was meant to be unattended. A bare /LOG takes
// the folder `temp` (the TEMP variable; null or empty: refused).
bool ParseWindowCommandLine(const char* text, const char* temp, WindowCommand* command);

// The text of the /? box.
extern const char kWindowCommandHelp[];
