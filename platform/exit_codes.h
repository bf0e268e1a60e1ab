// The exit codes of the installer's programs. The Linux front end and the
// window program's silent mode use the same numbers, so a script can drive
// either; acepack and pakls use the first three. README.md sets the window
// program's beside those of NSIS and Inno Setup installers: 0 is done for
// all of them, the other numbers mean other things.
#pragma once

enum ExitCode : int {
  kExitOk = 0,             // done: installed, listed, checked
  kExitFailed = 1,         // the work failed (the message says why)
  kExitUsage = 2,          // the command line was not understood
  kExitNoGame = 3,         // no game installation in the folder
  kExitDeclined = 4,       // the user declined the "No Warranty" question
  kExitInterrupted = 130,  // stopped by the interrupt signal (Ctrl-C)
};
