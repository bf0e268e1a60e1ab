#include "platform/cp1252.h"

#include <cstdint>

namespace {

// 0x80-0x9F: where the code page differs from Latin-1; 0 marks the holes.
constexpr char16_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // the code page's characters all lie below U+10000
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character starting at `utf8[*at]`, moving `*at` past it; false for
// anything that is not the shortest well-formed encoding of a scalar value.
bool NextUtf8(std::string_view utf8, std::size_t* at, char32_t* c) {
  const unsigned char lead = static_cast<unsigned char>(utf8[*at]);
  std::size_t extra;
  char32_t least;
  if (lead < 0x80) {
    *c = lead;
    ++*at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, least = 0x80, *c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, least = 0x800, *c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, least = 0x10000, *c = lead & 0x07;
  } else {
    return false;
  }
  if (utf8.size() - *at - 1 < extra) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(utf8[*at + k]);
    if ((next & 0xC0) != 0x80) return false;
    *c = (*c << 6) | (next & 0x3F);
  }
  if (*c < least || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return false;
  *at += extra + 1;
  return true;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHighBlock[b - 0x80] : b; }

int UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int k = 0; k < 32; ++k)
    if (kHighBlock[k] == c) return 0x80 + k;
  return -1;
}

unsigned char LowerCp1252(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<unsigned char>(b + 0x20);
  switch (b) {
    case 0x8A:  // Š
    case 0x8C:  // Œ
    case 0x8E:  // Ž
      return static_cast<unsigned char>(b + 0x10);
    case 0x9F:  // Ÿ
      return 0xFF;
    default:
      return b;
  }
}

std::string LowerUtf8InCp1252(std::string_view utf8) {
  std::string lower;
  lower.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    char32_t c;
    const int b = NextUtf8(utf8, &at, &c) ? UnicodeToCp1252(c) : -1;
    if (at == start) ++at;  // no UTF-8: the byte on its own
    if (b < 0)
      lower.append(utf8.substr(start, at - start));
    else
      AppendUtf8(Cp1252ToUnicode(LowerCp1252(static_cast<unsigned char>(b))), &lower);
  }
  return lower;
}

bool Cp1252ToUtf8(std::string_view text, std::string* utf8, std::size_t* bad) {
  utf8->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const char32_t c = Cp1252ToUnicode(b);
    if (c == 0 && b != 0) {
      if (bad) *bad = i;
      return false;
    }
    AppendUtf8(c, utf8);
  }
  return true;
}

Cp1252Fault Utf8ToCp1252(std::string_view utf8, std::string* text) {
  text->clear();
  Cp1252Fault fault = Cp1252Fault::kNone;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c;
    if (!NextUtf8(utf8, &at, &c)) return Cp1252Fault::kInvalidUtf8;
    const int b = UnicodeToCp1252(c);
    // Bad UTF-8 later in the text is the graver fault: keep looking.
    if (b < 0) fault = Cp1252Fault::kNotInCodePage;
    if (fault == Cp1252Fault::kNone) *text += static_cast<char>(b);
  }
  return fault;
}
