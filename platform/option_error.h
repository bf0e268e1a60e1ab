// Puts getopt_long's refusal of an option into words. Its own messages name
// the program by the path it was started with and differ between C
// libraries; the tools' messages name the tool and the option as written.
#pragma once

#include <cstdio>

// Call right after getopt_long returned '?' or ':' (an option string that
// starts with ':' makes a missing value ':'). Prints one line to `err`.
void ReportOptionError(const char* tool, int code, char* const* argv, std::FILE* err);
