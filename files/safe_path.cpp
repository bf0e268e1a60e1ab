/*
 * Judges a name by its text alone, checking each component between slashes of either kind.
 */
#include "files/safe_path.h"

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != name.npos || name.find('\0') != name.npos) return false;
  // For "a\b", start goes 0, 2, 4 and ends beyond size 3.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t stop = name.find_first_of("\\/", start);
    if (stop == name.npos) stop = name.size();
    const std::string_view part = name.substr(start, stop - start);
    if (part == "." || part == "..") return false;
    start = stop + 1;
  }
  return true;
}
