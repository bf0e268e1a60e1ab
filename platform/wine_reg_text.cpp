/*
 * Translates between UTF-8 and the quoted strings of Wine's registry text. Escaping decodes one
 * code point at a time and writes it as itself, behind a backslash, or as one or two UTF-16
 * escapes. Unescaping passes the unit of each escape to a collector that joins surrogate halves,
 * while bytes outside escapes are copied straight through. Escaping sets its result only on
 * success; unescaping fills its output as it goes, so a failure can leave part of a text there.
 */
#include "platform/wine_reg_text.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// The code point of the UTF-8 sequence at text[*at], moving *at past it;
// false for a malformed, overlong or surrogate sequence.
bool DecodeUtf8(const std::string& text, std::size_t* at, uint32_t* code) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || text.size() - *at <= static_cast<std::size_t>(extra)) return false;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
  uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[*at + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  // The least value that needs each length, indexed by the count of further bytes: C0 80 decodes
  // to 0, below 0x80, and is refused as overlong.
  static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (value < kLeast[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *at += extra + 1;
  *code = value;
  return true;
}

// Four digits always: Wine reads up to four, so a following character that
// is a hex digit cannot be taken into the escape.
void AppendUnit(uint32_t unit, std::string* out) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%04x", static_cast<unsigned>(unit));
  *out += escape;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Collects UTF-16 units and turns them into UTF-8, pairing surrogates; a
// lone surrogate becomes U+FFFD.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(std::string* out) : out_(out) {}
  void Add(uint32_t unit) {
    // Zero in high_ means no half is waiting. D83D then DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600.
    if (high_ && unit >= 0xDC00 && unit <= 0xDFFF) {
      EncodeUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out_);
      high_ = 0;
      return;
    }
    // Whatever else follows a waiting high half leaves it alone for good, so its U+FFFD goes out
    // before this unit.
    Flush();
    if (unit >= 0xD800 && unit <= 0xDBFF)
      high_ = unit;
    else
      EncodeUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit, out_);
  }
  void Flush() {
    if (high_) EncodeUtf8(0xFFFD, out_);
    high_ = 0;
  }

 private:
  std::string* out_;
  uint32_t high_ = 0;
};

}  // namespace

void EncodeUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | code >> 18));
    out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool EscapeRegString(const std::string& utf8, std::string* quoted) {
  std::string out = "\"";
  for (std::size_t at = 0; at < utf8.size();) {
    uint32_t code;
    if (!DecodeUtf8(utf8, &at, &code)) return false;
    if (code == '\\' || code == '"') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F) {
      out += static_cast<char>(code);
    } else if (code < 0x10000) {
      AppendUnit(code, &out);
    } else {
      // The reverse of the pairing in Utf16ToUtf8: U+1F600 less 0x10000 is 0xF600, whose upper
      // bits give D83D and lower ten bits DE00.
      AppendUnit(0xD800 + ((code - 0x10000) >> 10), &out);
      AppendUnit(0xDC00 + ((code - 0x10000) & 0x3FF), &out);
    }
  }
  *quoted = out + "\"";
  return true;
}

bool UnescapeRegString(const std::string& text, std::size_t start, std::string* utf8) {
  if (start >= text.size() || text[start] != '"') return false;
  utf8->clear();
  Utf16ToUtf8 units(utf8);
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A high half just before the closing quote would otherwise vanish without its U+FFFD.
      units.Flush();
      return true;
    }
    // A backslash that ends the text is copied too; the loop then ends without a closing quote and
    // the result is false.
    if (c != '\\' || i + 1 >= text.size()) {
      // Unescaped bytes are Wine's own UTF-8 for characters it did not escape.
      units.Flush();
      utf8->push_back(c);
      continue;
    }
    const char e = text[++i];
    uint32_t unit = static_cast<unsigned char>(e);
    if (e == 'x') {
      unit = 0;
      // Stops at the first character that is no hex digit, so "\x41g" gives 0x41 and leaves the g
      // for the next round.
      for (int digits = 0; digits < 4 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0; ++digits)
        unit = unit * 16 + static_cast<uint32_t>(HexValue(text[++i]));
    } else if (e >= '0' && e <= '7') {
      unit = static_cast<uint32_t>(e - '0');
      // Octal, at most three digits with the first already taken: "\101" gives 65.
      for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++digits)
        unit = unit * 8 + static_cast<uint32_t>(text[++i] - '0');
    } else {
      static const char kLetters[] = "abefnrtv";
      static const char kCodes[] = "\a\b\x1b\f\n\r\t\v";
      // An escaped backslash or quote matches no letter here and keeps its own value, which undoes
      // EscapeRegString.
      for (int k = 0; kLetters[k]; ++k)
        if (e == kLetters[k]) unit = static_cast<unsigned char>(kCodes[k]);
    }
    units.Add(unit);
  }
  return false;
}

}  // namespace platform
