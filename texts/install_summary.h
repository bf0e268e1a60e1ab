// What an install did, in one sentence: the Linux front end prints it, the
// window program's log writes it.
#pragma once

#include <cstddef>

#include "payload/extract.h"

// "N files written (B bytes), M entries packed into patch13.pak (B bytes),
// K empty or ".scc" entries dropped[, R refused by the pack]." from an
// extraction's counts (a count of one takes "file" and "entry"); cut to
// `size`.
void FormatInstallSummary(const ExtractOutcome& extraction, char* text, std::size_t size);
