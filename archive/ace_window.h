// The decompressor's window: the last bytes produced, written circularly. It
// is allocated with the reader's buffers at set-up and freed at clean-up.
#pragma once

#include <cstdint>

// Bytes allocated behind the window's end: room for a match copy's last
// 8-byte piece (their contents are never part of the window).
constexpr uint32_t kAceWindowSlack = 16;

// Allocates the largest window from the current limit down to
// kAceMinWindowBits; false when none can be had. Sets the first-entry flag.
bool AllocateAceWindow();
void FreeAceWindow();

// Lowers the size the next allocation starts from (at most kAceMaxWindowBits).
void SetAceWindowBitsLimit(int bits);

// Appends `count` bytes at the window position, wrapping at the window's end.
void CopyIntoAceWindow(const unsigned char* source, uint32_t count);
// Copies `count` bytes of the window from `start` on, wrapping at its end.
// `count` is at most the window's size.
void CopyOutOfAceWindow(unsigned char* destination, uint32_t start, uint32_t count);
