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

// Copies the header's name and a terminator. The reader has already cut a
// stored name to the header bytes it kept and to kAceNameMax characters, so
// a name that was longer arrives cut and is not noticed here. Returns false
// only when a zero byte inside the name would cut it, or for a record whose
// nameLength passes its kept bytes or the buffer (the reader makes none).
bool FormEntryName(char (&destination)[kAceNameMax + 1], const AceHeader& header);
