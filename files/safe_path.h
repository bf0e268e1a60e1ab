// Whether a relative name stays below the folder it is joined to: the rule
// for payload entries, archive members and journal records alike.
#pragma once

#include <string_view>

// True when `name` stays below the folder it is saved in: not empty, not
// absolute, no drive letter or other colon, no leading separator, no "." or
// ".." component, no zero byte. Both slashes count as separators, so
// "a/../b" is as unsafe as "a\..\b".
bool IsSafeRelativePath(std::string_view name);
