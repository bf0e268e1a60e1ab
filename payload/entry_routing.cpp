/*
 * Decides what becomes of an archive entry. FormEntryName copies the name out of a header and
 * tells whether it is whole; ClassifyEntry applies the name rules before RouteEntry, which looks
 * only at name and length and takes the name as safe.
 */
#include "payload/entry_routing.h"

#include <cstring>

#include "pack/names.h"

namespace {

// Source-control leftovers; the ending is compared with its case.
bool EndsWithScc(const char* name) {
  std::size_t length = std::strlen(name);
  // Requiring more than 4 characters keeps the pointer inside the name; a bare ".scc" does not
  // count.
  return length > 4 && std::strcmp(name + length - 4, ".scc") == 0;
}

}  // namespace

bool PathContains(const char* text, const char* part) {
  std::size_t t = std::strlen(text);
  std::size_t m = std::strlen(part);
  if (m > t) return false;
  for (std::size_t offset = 0; offset + m <= t; ++offset) {
    std::size_t i = 0;
    while (i < m && LowerAscii(text[offset + i]) == LowerAscii(part[i])) ++i;
    if (i == m) return true;
  }
  return false;
}

EntryRoute RouteEntry(const char* name, int32_t length) {
  if (EndsWithScc(name) || length < 1) return EntryRoute::kDrop;
  // Under addon\missions, names containing .inf or .thm go to disk: addon\missions\a.inf is saved,
  // while addon\missions\a.dat is packed if it has at least two bytes.
  bool missions = PathContains(name, "addon\\missions");
  bool toPack = PathContains(name, "addon\\") && !(missions && PathContains(name, ".inf")) &&
                !(missions && PathContains(name, ".thm")) && !PathContains(name, "localize.od") &&
                !PathContains(name, "GamePrefs.i") && length >= 2;
  return toPack ? EntryRoute::kPack : EntryRoute::kDisk;
}

const char* EntryNameFault(const char* name, bool whole) {
  if (!whole) return "its stored name is longer than 511 characters or runs past its header";
  if (!IsSafeRelativePath(name)) return "its name would leave the game folder";
  return WindowsNameFault(name);
}

EntryRoute ClassifyEntry(const char* name, bool whole, int32_t length) {
  if (EntryNameFault(name, whole)) return EntryRoute::kUnsafe;
  return RouteEntry(name, length);
}

const char* RouteName(EntryRoute route) {
  // Indexed by the enum's value, so the words must keep the order of EntryRoute.
  static const char* const kNames[kEntryRouteCount] = {"drop", "disk", "pack", "unsafe"};
  return kNames[static_cast<int>(route)];
}

bool FormEntryName(char (&destination)[kAceNameMax + 1], const AceHeader& header) {
  uint32_t available = header.restLength < sizeof header.rest ? header.restLength : sizeof header.rest;
  uint32_t length = header.nameLength;
  // Judged before the length is clamped: a 600-byte name is copied as at most 511 bytes and still
  // reported as cut.
  bool whole = length <= available && length <= kAceNameMax;
  if (length > available) length = available;
  if (length > kAceNameMax) length = kAceNameMax;
  std::memcpy(destination, header.rest, length);
  destination[length] = '\0';
  // A zero byte inside the stored name would cut it silently as well.
  return whole && std::strlen(destination) == length;
}
