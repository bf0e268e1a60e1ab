// Where an archive entry may be written on extraction.
#pragma once

#include <string>

// True when `name` stays below the destination: not empty, not absolute, no
// drive letter or other colon, no leading separator, no "." or ".." part,
// no NUL byte. Both separators count, so "a/../b" is as unsafe as "a\..\b".
bool IsSafeEntryName(const std::string& name);
