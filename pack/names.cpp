/*
 * Plain helpers for names and text that work in the caller's buffers and allocate nothing.
 */
#include "pack/names.h"

#include <cstring>

void LowerAsciiInPlace(char* text) {
  for (; *text; ++text) *text = LowerAscii(*text);
}

const char* BaseName(const char* path) {
  const char* backslash = std::strrchr(path, '\\');
  return backslash ? backslash + 1 : path;
}

std::size_t EncodeShortString(const char* text, unsigned char (&out)[kShortStringMax + 1]) {
  std::size_t n = std::strlen(text);
  // Empty text still uses one byte, so 0 always means too long.
  if (n > kShortStringMax) return 0;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
  return n + 1;
}
