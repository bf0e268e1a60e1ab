// Where each payload entry goes: dropped, saved to disk, or into the pack;
// and which entry names are safe to save at all.
#pragma once

#include <cstdint>

#include "archive/ace_reader.h"
#include "files/safe_path.h"
#include "files/windows_names.h"

enum class EntryRoute { kDrop, kDisk, kPack, kUnsafe };
constexpr int kEntryRouteCount = 4;

// Whether `part` occurs anywhere in `text`, ignoring ASCII letter case.
bool PathContains(const char* text, const char* part);

// Where an entry of this name and decoded length goes (never kUnsafe: the
// name is taken as safe).
EntryRoute RouteEntry(const char* name, int32_t length);

// Why no entry of this name may be installed, in words, or null when one
// may: a name that is cut (`whole` false), that IsSafeRelativePath refuses
// (it would leave the game folder) or that WindowsNameFault refuses (the
// same payload must install alike on Windows, wherever it was built).
const char* EntryNameFault(const char* name, bool whole);

// The one classification of an entry, for the extraction, the payload
// listing and the demo generator alike: kUnsafe for a name that
// EntryNameFault refuses, otherwise RouteEntry's.
EntryRoute ClassifyEntry(const char* name, bool whole, int32_t length);

// The word the listing prints for a route: "drop", "disk", "pack", "unsafe".
const char* RouteName(EntryRoute route);

// Entries counted by where they go.
struct RouteTally {
  uint32_t counts[kEntryRouteCount] = {};
  void Add(EntryRoute route) { ++counts[static_cast<int>(route)]; }
  uint32_t Of(EntryRoute route) const { return counts[static_cast<int>(route)]; }
  uint32_t Total() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
};

// Copies the header's name and a terminator. The reader keeps the stored
// name length, so a name longer than the header's kept bytes or than
// kAceNameMax characters is noticed here: it is copied cut and false is
// returned. False too when a zero byte inside the name would cut it.
bool FormEntryName(char (&destination)[kAceNameMax + 1], const AceHeader& header);
