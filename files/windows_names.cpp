/*
 * Judges whether a relative name can exist on Windows as written, and whether names in a series
 * collide there. WindowsNameFault cuts a name at either slash and passes each part to PartFault;
 * the first fault found comes back as a pointer to one of the fixed texts. CaseTwins maps each
 * folded name to the first spelling noted, so its answers depend on the order of the Note calls.
 */
#include "files/windows_names.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/cp1252.h"

namespace {

const char kDeviceFault[] = "its name has a part Windows takes for a device (CON, NUL, AUX.txt, COM1.dat and the like)";
const char kCharacterFault[] =
    "its name holds a character Windows does not allow in names (a control character or one of < > : \" | ? *)";
const char kNoCharacterFault[] =
    "its name holds a byte that stands for no character in Windows-1252 (0x81, 0x8D, 0x8F, 0x90 or 0x9D)";
const char kDotFault[] = "its name has a part ending in a dot, which Windows drops";
const char kSpaceFault[] = "its name has a part ending in a space, which Windows drops";

bool EqualsIgnoringCase(std::string_view text, const char* word) {
  if (text.size() != std::strlen(word)) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(word[i])) return false;
  return true;
}

// Windows reads the part before the first dot as the device, whatever follows.
bool IsDeviceName(std::string_view part) {
  const std::string_view stem = part.substr(0, part.find('.'));
  static const char* const kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kFixed)
    if (EqualsIgnoringCase(stem, device)) return true;
  // The digit must be 1 to 9 and end the stem, so COM0 and COM10 are ordinary names.
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return EqualsIgnoringCase(stem.substr(0, 3), "COM") || EqualsIgnoringCase(stem.substr(0, 3), "LPT");
}

// Characters are judged before the part as a whole, so "CON?" is reported for its question mark,
// not as a device.
const char* PartFault(std::string_view part) {
  for (const char c : part) {
    const unsigned char b = static_cast<unsigned char>(c);
    // strchr also matches the terminator, so a zero byte would count as forbidden even without the
    // range test.
    if (b < 0x20 || std::strchr("<>:\"|?*", c)) return kCharacterFault;
    if (Cp1252ToUnicode(b) == 0) return kNoCharacterFault;
  }
  // Empty parts, as in "a//b", pass here; back() below needs at least one character.
  if (part.empty()) return nullptr;
  if (IsDeviceName(part)) return kDeviceFault;
  if (part.back() == '.') return kDotFault;
  if (part.back() == ' ') return kSpaceFault;
  return nullptr;
}

}  // namespace

const char kCaseTwinFault[] =
    "its name and an earlier one differ only in letter case, and Windows keeps one file for both";

std::string CaseTwinNote(const std::string& earlier) { return "the earlier one is " + earlier; }

const char* WindowsNameFault(std::string_view name) {
  // With <=, the empty part after a trailing slash is still visited; start then becomes size + 1
  // and ends the loop.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t stop = name.find_first_of("\\/", start);
    if (stop == name.npos) stop = name.size();
    if (const char* fault = PartFault(name.substr(start, stop - start))) return fault;
    start = stop + 1;
  }
  return nullptr;
}

// Separators are one backslash, however written, as Windows reads them.
const std::string* CaseTwins::Note(std::string_view name, bool folder) {
  std::string key;
  key.reserve(name.size());
  // Looks up the key as folded so far; `end` cuts the same stretch from the original spelling.
  const auto note = [&](std::size_t end, bool isFolder) -> const std::string* {
    const auto found = seen_.find(key);
    if (found == seen_.end()) {
      seen_.emplace(key, Seen{std::string(name.substr(0, end)), isFolder});
      return nullptr;
    }
    // The pointer into the map survives later inserts, because unordered_map does not move its
    // elements when it rehashes.
    return found->second.folder && isFolder ? nullptr : &found->second.name;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\' && name[i] != '/') {
      key += static_cast<char>(LowerCp1252(static_cast<unsigned char>(name[i])));
      continue;
    }
    // Leading and doubled separators add nothing to the key, so "/a//b" is keyed as "a\b".
    if (key.empty() || key.back() == '\\') continue;
    // After a file "Data", the name "data/x" already clashes here, at its folder.
    if (const std::string* earlier = note(i, true)) return earlier;
    key += '\\';
  }
  if (key.empty() || key.back() == '\\') return nullptr;  // the folder was noted at its separator
  return note(name.size(), folder);
}
