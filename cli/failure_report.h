// What the Linux front end tells the user after a failed install.
#pragma once

#include <string>

// The lines printed after a failed install: an interruption, the entry that
// stopped the extraction and why (or what is wrong with the payload as a
// whole), and the failure text the window program would show.
std::string FailureReport();
