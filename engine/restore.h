// The way back: undoing every finished install recorded in the game folder's
// backup folder, newest first, so the game is as it was before the first.
#pragma once

#include <string>

#include "engine/progress.h"
#include "journal/rollback.h"

struct RestoreReport {
  int recovered = 0;  // unfinished installs undone first
  int restored = 0;   // finished installs undone
  UndoOutcome undo;   // what is left, and the files kept aside
  // An earlier undo's leftovers (its backup folder, emptied) were all there
  // was, and they are removed now.
  bool leftoversRemoved = false;
  std::string failure;  // why nothing could be undone, in words
};

// Undoes the installs in `folder` (made absolute first): the set-aside
// folders, the retired files, the meshes and the replaced files come back,
// what the installs created goes, and the registry value is as it was. User
// data is never deleted: files that appeared later in folders an install
// created (new saved games, new mods), and files changed since an install
// wrote them, are moved into a kept folder of their own and named in the
// report. True when everything is undone and nothing of the undo's own
// folders is left. Reports the fraction done to
// `progress` when one is given.
bool RestoreGame(const char* folder, RestoreReport* report, const ProgressCallback& progress);
