// The standard streams of the command-line programs: made safe at start, and
// their output checked at the end.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed, so
// that no file the program opens afterwards takes one of them and gets its
// messages written into it. Call it first in main.
void OpenClosedStandardStreams();

// Flushes standard output. When something written there was lost (a full
// disk, a closed pipe's reader gone), says so on standard error, named as
// `program`, and turns a status of kExitOk into kExitFailed; any other status
// is kept. Returns the status to exit with.
int FinishStandardOutput(const char* program, int status);
