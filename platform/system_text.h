// Text of the system's 8-bit code page (what the "A" calls take and give:
// paths, the command line, the system's messages) as UTF-8, for files that
// are read on other machines and by other programs.
#pragma once

#include <string>

namespace platform {

// On Windows converted from the ANSI code page; on POSIX the system's text
// is UTF-8 already and comes back as it is.
std::string SystemTextToUtf8(const char* text);

}  // namespace platform
