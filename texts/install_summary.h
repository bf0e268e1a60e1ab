// What an install did, in one sentence: the Linux front end prints it, the
// window program's log writes it.
#pragma once

#include <cstddef>

#include "engine/backup_size.h"
#include "payload/extract.h"

// "N files written (B bytes)[, I already as the patch has them (B bytes)],
// M entries packed into patch13.pak (B bytes), K empty or ".scc" entries
// dropped[, R refused by the pack]." from an extraction's counts (a count
// of one takes "file" and "entry"); a pack left as it was reads
// "patch13.pak kept: it holds its M entries already (B bytes)". Cut to
// `size`.
void FormatInstallSummary(const ExtractOutcome& extraction, char* text, std::size_t size);

// "patch13.undo holds N files (B bytes) to give the game back as it was;
// this install added A (B bytes)." Cut to `size`.
void FormatBackupSummary(const BackupSize& backup, char* text, std::size_t size);
