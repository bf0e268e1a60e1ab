// String values in the text format of Wine's registry files. Wine keeps
// UTF-16 and writes each character outside printable ASCII as "\x" and up
// to four hex digits (one UTF-16 unit); POSIX programs hold text as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Appends a code point (at most U+10FFFF) to `out` as UTF-8.
void EncodeUtf8(uint32_t code, std::string* out);

// The quoted form of a UTF-8 text. False for text that is not valid UTF-8:
// Wine would read it as other characters.
bool EscapeRegString(const std::string& utf8, std::string* quoted);

// Reads the quoted value starting at text[start] into UTF-8. False when it
// is not a plain string value (no opening quote, no closing one).
bool UnescapeRegString(const std::string& text, std::size_t start, std::string* utf8);

}  // namespace platform
