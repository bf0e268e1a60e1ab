// How much the game folder's backup holds: the files the installs moved
// there, which --restore puts back (their journals not counted).
#pragma once

#include <cstdint>

#include "journal/journal_setup.h"

struct BackupSize {
  uint32_t files = 0;  // in every attempt's folder
  uint64_t bytes = 0;
  uint32_t addedFiles = 0;  // of those, in `attempt`'s folder
  uint64_t addedBytes = 0;
};

BackupSize MeasureBackup(const JournalSetup& setup, int attempt);
