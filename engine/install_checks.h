// The checks an install makes before its first change: that every path it
// forms fits, and that the drive has room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "journal/journal_setup.h"
#include "payload/payload_plan.h"

// The longest path, relative to the game folder, that the install forms for
// this payload: its files' temporary names, the set-aside and ".old" names,
// the markers, the backup folder's own names.
std::size_t LongestInstallPath(const PayloadPlan& plan, const JournalSetup& setup);

// False, with the reason in words, when a path of the install inside
// `folder` would be longer than the joined-path limit or than the system
// takes.
bool CheckPathLengths(const char* folder, const PayloadPlan& plan, const JournalSetup& setup, std::string* reason);

// The bytes the install needs on the folder's volume: the files, the pack,
// the journal and a margin. (What it moves aside stays where it is on disk.)
uint64_t RequiredSpace(const PayloadPlan& plan);
// False, with the reason in words, when the folder's volume lacks that room.
bool CheckFreeSpace(const char* folder, const PayloadPlan& plan, std::string* reason);
