// Windows-1252, the code page the window program's "A" calls read names in
// and the one payload archives store them in; and UTF-8, the form Linux
// file names take. The one table between the two and Unicode.
#pragma once

#include <string>
#include <string_view>

// The character byte `b` stands for (U+0000 for 0), or 0 for the five bytes
// the code page leaves without one (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t Cp1252ToUnicode(unsigned char b);

// The byte that stands for `c`, or -1 when the code page has none.
int UnicodeToCp1252(char32_t c);

// Windows-1252 letter case, as Windows folds names: A-Z, the accented
// capitals of 0xC0-0xDE (not 0xD7, the multiplication sign), Š, Œ, Ž and Ÿ
// become their small forms; every other byte stays.
unsigned char LowerCp1252(unsigned char b);

// UTF-8 text with every character of the code page in its small form
// (LowerCp1252), for comparing the names of a folder that ignores letter
// case; other characters, and bytes that are no UTF-8, stay as they are.
std::string LowerUtf8InCp1252(std::string_view utf8);

// `text` in UTF-8, into `utf8`; false, with `*bad` the offset of the first
// byte that stands for no character, when there is one.
bool Cp1252ToUtf8(std::string_view text, std::string* utf8, std::size_t* bad = nullptr);

// Why UTF-8 text has no Windows-1252 form.
enum class Cp1252Fault { kNone, kInvalidUtf8, kNotInCodePage };

// `utf8` in Windows-1252, into `text`. Overlong forms, surrogates, cut
// sequences and stray bytes are kInvalidUtf8; a character the code page
// lacks is kNotInCodePage.
Cp1252Fault Utf8ToCp1252(std::string_view utf8, std::string* text);
