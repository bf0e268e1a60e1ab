// th2patch13 --readme: the embedded readme, written to the temporary folder
// and handed to the desktop's viewer.
#pragma once

// Prints the readme's path on standard output, and on standard error why no
// viewer opened it, if none did. Returns an exit code.
int ShowReadmeFile();
