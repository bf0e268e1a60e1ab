/*
 * Pins down a CRC-32 that takes the most significant bit first, its case-folding variant for
 * names, and the helpers that cut, lower and encode names. The CRC checks build on one another:
 * known constants first, then a slow bit-by-bit computation as the reference for each forced
 * implementation, and last the ordinary entry point, whole and in two parts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ace_fixture.h"
#include "pack/crc32_msb.h"
#include "pack/crc32_msb_paths.h"
#include "pack/names.h"

namespace {

TEST(Crc32Msb, TableAndCheckValues) {
  struct Entry {
    int index;
    uint32_t value;
  } entries[] = {{0, 0x00000000}, {1, 0x04C11DB7},   {2, 0x09823B6E},
                 {3, 0x0D4326D9}, {128, 0x690CE0EE}, {255, 0xB1F740B4}};
  for (const Entry& e : entries) EXPECT_EQ(Crc32MsbTableEntry(e.index), e.value) << e.index;

  EXPECT_EQ(Crc32Msb("123456789", 9, 0), 0xFC891918u);
  unsigned char zero = 0;
  // Seed 0 is inverted to 0xFFFFFFFF, whose top byte picks table entry 255. Then 0xFFFFFF00 ^
  // 0xB1F740B4 is 0x4E08BFB4, and inverting that gives the expected value.
  EXPECT_EQ(Crc32Msb(&zero, 1, 0), 0xB1F7404Bu);
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) EXPECT_EQ(Crc32Msb("ignored", 0, seed), seed);
  // A seed continues a CRC.
  EXPECT_EQ(Crc32Msb("56789", 5, Crc32Msb("1234", 4, 0)), 0xFC891918u);
}

// The definition itself, a bit at a time: no table to share a fault with.
uint32_t BitwiseCrc32Msb(const std::string& bytes, uint32_t seed) {
  // The inversions here and at the end cancel out between calls, so a finished CRC passed as the
  // seed restores the register, and empty input returns the seed.
  uint32_t reg = ~seed;
  for (unsigned char byte : bytes) {
    reg ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
  }
  return ~reg;
}

// Every implementation, forced, over lengths around its block sizes (16 for
// the slices, 64 and 16 for the folding, 256 and 64 for the wide folding)
// and at odd addresses.
TEST(Crc32Msb, EveryPathAgreesWithTheDefinition) {
  const Crc32MsbPath paths[] = {Crc32MsbPath::kBytewise, Crc32MsbPath::kSliced, Crc32MsbPath::kFolded,
                                Crc32MsbPath::kFoldedWide};
  const size_t lengths[] = {0,   1,   3,   15,  16,  17,  31,  63,  64,  65,   79,   80,    95,   127,
                            128, 129, 143, 255, 256, 257, 271, 319, 320, 1000, 4099, 70001, 70000};
  // The 7 extra bytes keep the longest piece, 70001 bytes, complete at the largest offset;
  // otherwise substr would shorten it while length stayed the same.
  const std::string data = ace_fixture::Pattern(70001 + 7, 13);
  for (Crc32MsbPath path : paths) {
    if (!Crc32MsbHasPath(path)) {
      std::printf("path %d is not available on this processor\n", static_cast<int>(path));
      continue;
    }
    EXPECT_EQ(Crc32MsbVia(path, "123456789", 9, 0), 0xFC891918u);
    for (size_t length : lengths)
      for (size_t offset : {0, 1, 7})
        for (uint32_t seed : {0u, 0x9E3779B9u}) {
          std::string piece = data.substr(offset, length);
          EXPECT_EQ(Crc32MsbVia(path, piece.data(), static_cast<uint32_t>(length), seed), BitwiseCrc32Msb(piece, seed))
              << "path " << static_cast<int>(path) << ", " << length << " bytes at " << offset << ", seed " << seed;
        }
  }
  // The dispatcher gives the same, whole or in two parts.
  const std::string piece = data.substr(3, 70000);
  const uint32_t whole = BitwiseCrc32Msb(piece, 0);
  EXPECT_EQ(Crc32Msb(piece.data(), 70000, 0), whole);
  // 333 is 20 * 16 + 13, so the split falls inside a 16-byte block.
  EXPECT_EQ(Crc32Msb(piece.data() + 333, 70000 - 333, Crc32Msb(piece.data(), 333, 0)), whole);
}

TEST(Crc32MsbLower, HashesNamesIgnoringAsciiCaseOnly) {
  EXPECT_EQ(Crc32MsbLower("patch13.pak", 0), 0xB27BC491u);
  EXPECT_EQ(Crc32MsbLower("PATCH13.PAK", 0), 0xB27BC491u);
  EXPECT_EQ(Crc32MsbLower("", 0), 0u);
  EXPECT_EQ(Crc32MsbLower(nullptr, 0x1234u), 0x1234u);
  EXPECT_EQ(Crc32MsbLower("null.msh", 0), 0xC43D1706u);
  // In Latin-1 these two bytes are the upper and lower case of one letter, so a locale-aware
  // conversion could make the hashes equal.
  EXPECT_NE(Crc32MsbLower("\xC9", 0), Crc32MsbLower("\xE9", 0));
  EXPECT_EQ(Crc32MsbLower("MiXeD.Txt", 7), Crc32Msb("mixed.txt", 9, 7));
}

TEST(Names, BaseNameAndLowerCasing) {
  // The backslash separates folders and the slash does not: "a/b\c/d" gives "c/d", and a path that
  // ends in a backslash gives an empty name.
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {{"data\\bindata\\null.msh", "null.msh"},
               {"plain.txt", "plain.txt"},
               {"dir\\", ""},
               {"a/b\\c/d", "c/d"},
               {"a/b", "a/b"}};
  for (const Case& c : cases) EXPECT_STREQ(BaseName(c.path), c.base) << c.path;

  char text[] = "ADDON\\Foo.TXT\xC9z";
  LowerAsciiInPlace(text);
  EXPECT_STREQ(text, "addon\\foo.txt\xC9z");
}

TEST(ShortString, EncodesUpTo255Bytes) {
  // Room for the length byte and the 255 characters it can count at most.
  unsigned char out[256];
  EXPECT_EQ(EncodeShortString("a.txt", out), 6u);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(std::memcmp(out + 1, "a.txt", 5), 0);
  EXPECT_EQ(EncodeShortString("", out), 1u);
  EXPECT_EQ(out[0], 0);
  std::string longest(255, 'x');
  EXPECT_EQ(EncodeShortString(longest.c_str(), out), 256u);
  EXPECT_EQ(out[0], 255);
  std::string tooLong(256, 'x');
  // A marker: 256 characters do not fit the length byte, and the refusal must leave that byte as
  // it was.
  out[0] = 9;
  EXPECT_EQ(EncodeShortString(tooLong.c_str(), out), 0u);
  EXPECT_EQ(out[0], 9);
}

}  // namespace
