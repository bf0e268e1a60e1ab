// The decompressor's window: the last bytes produced, written circularly. It
// is allocated with the reader's buffers at set-up and freed at clean-up.
#pragma once

#include <cstdint>

struct AceReader;

// Bytes allocated behind the window's end: room for a match copy's last
// pieces (their contents are never part of the window).
constexpr uint32_t kAceWindowSlack = 32;

// Allocates the largest window from the current limit down to
// kAceMinWindowBits; false when none can be had. Sets the first-entry flag.
bool AllocateAceWindow(AceReader& ace);
void FreeAceWindow(AceReader& ace);

// Lowers the size the next allocation starts from (at most kAceMaxWindowBits;
// SetAceWindowBitsLimit in ace_reader.h).

// For programs that read one small archive after another with one reader (the
// fuzz targets): FreeAceWindow keeps the window, and the next allocation of
// the same size or smaller takes it back, cleared as far as it was written,
// instead of paying for a new megabyte each time.
// False (the default) frees it at once, and frees one that was kept.
void KeepAceWindow(AceReader& ace, bool keep);

// Appends `count` bytes at the window position, wrapping at the window's end,
// and returns the AceCrc32 register `crc` continued over them: the entry's
// data CRC is taken in the same pass.
uint32_t CopyIntoAceWindow(AceReader& ace, const unsigned char* source, uint32_t count, uint32_t crc);
