// The names of one walk's entries, each on its own and against the ones
// before it: the install's check before the first change and th2patch13
// --list refuse the same entries for the same reasons.
#pragma once

#include <string>

#include "files/windows_names.h"
#include "payload/payload_walk.h"

class EntryNameCheck {
 public:
  // Why the visited entry may not be installed, in words, or null when it
  // may: its own name (EntryNameFault), or a disk entry that Windows would
  // take for an earlier disk entry's file or folder, their names differing
  // only in letter case (kCaseTwinFault); then `earlier` is that name.
  // Pack entries are not files: the pack lower-cases their names and keeps
  // the first of a name, as it always has.
  const char* Fault(const PayloadEntry& entry, std::string* earlier);

 private:
  CaseTwins disk_;
};
