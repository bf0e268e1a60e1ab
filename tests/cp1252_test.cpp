// The Windows-1252 table both ways, over every byte and every code point,
// against the system's own converter; UTF-8 that is refused; letter case.
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#endif

namespace {

// What the system makes of byte `b` in Windows-1252: its character, or 0
// when it refuses the byte.
char32_t SystemCharacter(unsigned char b) {
#ifdef _WIN32
  wchar_t wide = 0;
  const char byte = static_cast<char>(b);
  // Windows gives the five holes C1 controls of the same number.
  if (MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) != 1) return 0;
  return wide == b && b >= 0x80 && b < 0xA0 ? 0 : wide;
#else
  iconv_t to32 = iconv_open("UTF-32LE", "WINDOWS-1252");
  EXPECT_NE(to32, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(b)};
  unsigned char out[4] = {};
  char* from = in;
  char* to = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = 4;
  const size_t done = iconv(to32, &from, &inLeft, &to, &outLeft);
  iconv_close(to32);
  if (done == static_cast<size_t>(-1)) return 0;
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
#endif
}

// The small letter of a character, as the system's Unicode tables have it.
char32_t SystemLower(char32_t c) {
#ifdef _WIN32
  wchar_t text[2] = {static_cast<wchar_t>(c), 0};
  CharLowerW(text);
  return text[0];
#else
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  EXPECT_NE(utf8, static_cast<locale_t>(0));
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
#endif
}

// A plain UTF-8 encoder, to feed the converter every code point.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Cp1252, EveryByteAsTheSystemReadsItAndBack) {
  int holes = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const unsigned char byte = static_cast<unsigned char>(b);
    const char32_t c = Cp1252ToUnicode(byte);
    if (b != 0) {
      EXPECT_EQ(c, SystemCharacter(byte));
    }
    const std::string one(1, static_cast<char>(byte));
    std::string utf8, back;
    if (c == 0 && b != 0) {
      ++holes;
      std::size_t bad = 99;
      EXPECT_FALSE(Cp1252ToUtf8("ab" + one, &utf8, &bad));
      EXPECT_EQ(bad, 2u);
      continue;
    }
    EXPECT_EQ(UnicodeToCp1252(c), b);
    ASSERT_TRUE(Cp1252ToUtf8(one, &utf8));
    EXPECT_EQ(utf8, Utf8(c));
    EXPECT_EQ(Utf8ToCp1252(utf8, &back), Cp1252Fault::kNone);
    EXPECT_EQ(back, one);
  }
  EXPECT_EQ(holes, 5);
  // The ones a player meets most, written out.
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(Cp1252ToUnicode(0x96), U'\u2013');
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0xC9), U'\u00C9');
  for (const unsigned char hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252ToUnicode(hole), 0u) << int(hole);
}

TEST(Cp1252, EveryCodePointHasItsByteOrNone) {
  int found = 0;
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int b = UnicodeToCp1252(c);
    if (b >= 0) {
      ++found;
      ASSERT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(b)), c) << std::hex << c;
    }
    // The UTF-8 path agrees with the table; the plain loop above covers the rest.
    if (c < 0x3000 || c % 97 == 0) {
      const Cp1252Fault fault = Utf8ToCp1252(Utf8(c), &text);
      ASSERT_EQ(fault, b >= 0 ? Cp1252Fault::kNone : Cp1252Fault::kNotInCodePage) << std::hex << c;
    }
  }
  EXPECT_EQ(found, 251);  // 256 bytes less the five holes
}

TEST(Cp1252, TextBothWays) {
  const std::string utf8 =
      "\xC3\x89"
      "dition \xE2\x80\x93 notes.txt";  // Édition – notes.txt
  std::string stored, back;
  ASSERT_EQ(Utf8ToCp1252(utf8, &stored), Cp1252Fault::kNone);
  EXPECT_EQ(stored,
            "\xC9"
            "dition \x96 notes.txt");
  ASSERT_TRUE(Cp1252ToUtf8(stored, &back));
  EXPECT_EQ(back, utf8);
}

TEST(Cp1252, RefusesWhatIsNoUtf8AndWhatTheCodePageLacks) {
  struct Case {
    const char* text;
    Cp1252Fault fault;
  } cases[] = {
      {"\xC3", Cp1252Fault::kInvalidUtf8},                  // cut
      {"a\x80", Cp1252Fault::kInvalidUtf8},                 // a stray continuation byte
      {"\xC0\xAF", Cp1252Fault::kInvalidUtf8},              // overlong '/'
      {"\xE0\x80\xAF", Cp1252Fault::kInvalidUtf8},          // overlong again
      {"\xED\xA0\x80", Cp1252Fault::kInvalidUtf8},          // a surrogate
      {"\xF4\x90\x80\x80", Cp1252Fault::kInvalidUtf8},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", Cp1252Fault::kInvalidUtf8},  // five bytes
      {"\xC3\xA9\xFF", Cp1252Fault::kInvalidUtf8},          // a Latin-1 byte after a good character
      {"\xE6\x97\xA5"
       "\xC3",
       Cp1252Fault::kInvalidUtf8},                        // bad UTF-8 weighs more than a missing character
      {"\xE6\x97\xA5.txt", Cp1252Fault::kNotInCodePage},  // a CJK character
      {"\xCE\xA9", Cp1252Fault::kNotInCodePage},          // Greek capital omega
      {"\xC2\x81", Cp1252Fault::kNotInCodePage},          // U+0081, a hole's C1 control
      {"\xF0\x9F\x8E\xAE", Cp1252Fault::kNotInCodePage},  // beyond the basic plane
      {"\xE2\x82\xAC \xC5\xB8", Cp1252Fault::kNone},      // € Ÿ
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp1252(c.text, &out), c.fault) << c.text;
  }
}

TEST(Cp1252, SmallLettersAsUnicodeHasThem) {
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const char32_t c = Cp1252ToUnicode(byte);
    // A small letter outside the code page (none has one) leaves the byte as it is.
    const int lower = c == 0 ? -1 : UnicodeToCp1252(SystemLower(c));
    EXPECT_EQ(LowerCp1252(byte), lower < 0 ? byte : lower) << b;
  }
}

TEST(Cp1252, SmallLettersOfUtf8Text) {
  struct Case {
    const char* text;
    const char* lower;
  } cases[] = {
      {"\xC3\x89"
       "DITION \xE2\x80\x93 Notes",
       "\xC3\xA9"
       "dition \xE2\x80\x93 notes"},                                             // the dash stays
      {"\xC5\x92\xC5\xA0\xC5\xBD\xC5\xB8", "\xC5\x93\xC5\xA1\xC5\xBE\xC3\xBF"},  // Œ Š Ž Ÿ
      {"\xC3\x97\xC3\x9F\xC2\xB5", "\xC3\x97\xC3\x9F\xC2\xB5"},  // × ß µ: no small form in the code page
      {"\xCE\xA9 \xD0\x96", "\xCE\xA9 \xD0\x96"},                // Ω Ж: outside it, left alone
      {"A\xFF\xC3Z\xC3", "a\xFF\xC3z\xC3"},                      // no UTF-8: bytes as they are
  };
  for (const Case& c : cases) EXPECT_EQ(LowerUtf8InCp1252(c.text), c.lower) << c.text;
}

// The seam between stored names and this system's: UTF-8 on Linux, the
// bytes themselves on Windows; a hole is shown as \xNN where it has no form.
TEST(HostNames, StoredNamesInThisSystemsForm) {
  struct Case {
    const char* stored;
    const char* host;  // null: none
    const char* shown;
  } cases[] = {
#ifdef _WIN32
      {"\xC9"
       "dition \x96 notes.txt",
       "\xC9"
       "dition \x96 notes.txt",
       "\xC9"
       "dition \x96 notes.txt"},
      {"x\x81y\xC9", "x\x81y\xC9", "x\x81y\xC9"},
#else
      {"\xC9"
       "dition \x96 notes.txt",
       "\xC3\x89"
       "dition \xE2\x80\x93 notes.txt",
       "\xC3\x89"
       "dition \xE2\x80\x93 notes.txt"},
      {"x\x81y\xC9", nullptr, "x\\x81y\xC3\x89"},
      {"\x8D\x8F", nullptr, "\\x8D\\x8F"},
      {"end\x9D", nullptr, "end\\x9D"},
#endif
      {"plain\\ascii.txt", "plain\\ascii.txt", "plain\\ascii.txt"},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(platform::HostNameFromStored(c.stored, &host), c.host != nullptr) << c.stored;
    EXPECT_EQ(platform::ShownName(c.stored), c.shown);
    if (!c.host) continue;
    EXPECT_EQ(host, c.host);
    std::string stored;
    EXPECT_EQ(platform::StoredNameFromHost(host, &stored), Cp1252Fault::kNone);
    EXPECT_EQ(stored, c.stored);
  }
}

}  // namespace
