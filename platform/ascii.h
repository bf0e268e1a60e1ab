// ASCII letter case, the same whatever the locale: names in the game folder
// and in the pack compare this way.
#pragma once

// Maps A-Z to a-z and leaves every other byte alone.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
