// The result of a check of the installed game, in the words both front ends
// print: th2patch13 --verify and the window program's /VERIFY log.
#pragma once

#include <string>

#include "engine/verify.h"

// The one line for a game the patch is not installed in.
std::string NotInstalledText(const char* folder);

// "N files, M pack entries and K markers checked: ..." after a check that
// was made; `good` is what the check returned.
std::string VerifySummary(const VerifyReport& report, bool good);
