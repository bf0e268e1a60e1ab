// How an archive path becomes a pack entry name, and the length-prefixed text
// the pack format stores.
#pragma once

#include <cstddef>

#include "platform/ascii.h"

// Lower-cases a NUL-terminated text in place.
void LowerAsciiInPlace(char* text);

// The part after the last backslash (the forward slash is an ordinary
// character); points into `path`.
const char* BaseName(const char* path);

// The longest text a ShortString holds.
constexpr std::size_t kShortStringMax = 255;

// Encodes `text` as a ShortString (length byte, then the bytes, no
// terminator) into `out`. Returns the bytes used, or 0 when the text is
// longer than 255 bytes (nothing is written then).
std::size_t EncodeShortString(const char* text, unsigned char (&out)[kShortStringMax + 1]);
