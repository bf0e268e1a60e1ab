// The decompressor's window, allocated with the reader's buffers at set-up.
#pragma once

// Allocates the largest window from the current limit down to the minimum;
// false when none can be had. Sets the first-entry flag.
bool AllocateAceWindow();
void FreeAceWindow();
