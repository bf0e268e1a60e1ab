/*
 * Judges an entry name from its text alone, one part at a time between separators, without looking
 * at the disk.
 */
#include "tools/acepack_names.h"

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // The last round, at size() after a trailing separator, sees an empty part and allows it.
  while (start <= name.size()) {
    size_t stop = name.find_first_of("\\/", start);
    if (stop == std::string::npos) stop = name.size();
    const std::string part = name.substr(start, stop - start);
    if (part == ".." || part == ".") return false;
    start = stop + 1;
  }
  return true;
}
