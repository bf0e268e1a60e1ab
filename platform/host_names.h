// Where a name as a payload archive stores it (Windows-1252, the code page
// the window program's "A" calls read) meets the name of a file on this
// system. The engine and the archive keep the stored bytes; a file name on
// disk, and a name shown to the user, is the host's form.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp1252.h"

namespace platform {

// The host's form of a stored name: on Windows the bytes as they are (the
// "A" calls take them in the ANSI code page, 1252 where the game is
// played); on POSIX the name in UTF-8. False when a byte stands for no
// character of the code page.
bool HostNameFromStored(std::string_view stored, std::string* host);

// A stored name as the user reads it in this system's messages: the host's
// form, with a byte that stands for no character shown as \xNN.
std::string ShownName(std::string_view stored);

// The stored form of a host file name: on POSIX its UTF-8 taken to
// Windows-1252 (the fault when it cannot be); on Windows the bytes as the
// "A" calls gave them.
Cp1252Fault StoredNameFromHost(std::string_view host, std::string* stored);

}  // namespace platform
