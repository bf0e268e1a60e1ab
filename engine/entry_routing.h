// Where each payload entry goes: dropped, saved to disk, or into the pack;
// and which entry names are safe to save at all.
#pragma once

#include <cstdint>

#include "archive/ace_reader.h"

enum class EntryRoute { kDrop, kDisk, kPack };

// Whether `part` occurs anywhere in `text`, ignoring ASCII letter case.
bool PathContains(const char* text, const char* part);

// Where an entry of this name and decoded length goes.
EntryRoute RouteEntry(const char* name, int32_t length);

// False for a name that would leave the folder it is saved below: empty,
// absolute, a drive letter or any colon, a leading separator, or a ".."
// component (either slash counts as a separator).
bool IsSafeEntryName(const char* name);

// Copies the header's name and a terminator. The reader keeps the stored
// name length, so a name longer than the header's kept bytes or than
// kAceNameMax characters is noticed here: it is copied cut and false is
// returned. False too when a zero byte inside the name would cut it.
bool FormEntryName(char (&destination)[kAceNameMax + 1], const AceHeader& header);
