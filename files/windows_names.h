// Names Windows cannot hold as they stand: the rule for what an archive may
// carry and what an install may write, so that a payload built on Linux
// installs the same under Windows.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Why `name` (relative, either slash a separator) is not a name Windows keeps
// as given, in words beginning "its name", or null when it is one. Each part
// is checked: a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CONIN$, CONOUT$, in any letter case, with or without an extension), a
// control character or one of < > : " | ? *, a byte that is no character of
// Windows-1252 (the code page names are stored in), a last character that is
// a dot or a space (Windows drops it). Whether the name stays below its folder is
// IsSafeRelativePath's question (files/safe_path.h), not this one's.
const char* WindowsNameFault(std::string_view name);

// The words for a name that clashes with an earlier one (CaseTwins), and
// the note naming the earlier one.
extern const char kCaseTwinFault[];
std::string CaseTwinNote(const std::string& earlier);

// Names that a Windows folder takes for one, because it ignores letter case
// (Windows-1252's: É and é too, Š and š): each is noted in turn, and a clash
// with an earlier one is told.
class CaseTwins {
 public:
  // Notes the file (or folder) `name` and the folders on its way. Returns
  // the earlier name it clashes with, or null: a file named, letter case
  // aside, like an earlier file or folder, or a folder named like an earlier
  // file. Folders whose names differ only in case are one folder, no clash.
  const std::string* Note(std::string_view name, bool folder);

 private:
  struct Seen {
    std::string name;  // as first noted
    bool folder;
  };
  std::unordered_map<std::string, Seen> seen_;  // by the name in small letters, backslashes
};
