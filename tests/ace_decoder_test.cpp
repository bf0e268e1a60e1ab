#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ace_fixture.h"
#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_walk.h"
#include "archive/ace_window.h"
#include "archive/ace_writer.h"
#include "fuzz/ace_header_repair.h"

using namespace ace_fixture;

namespace {

constexpr uint16_t kSolid = 0x9000;
constexpr uint16_t kNotSolid = 0x1000;

int Highest(const std::map<int, int>& widths) { return widths.rbegin()->first; }

// One block header: both codes (sent up to their highest symbol) and the
// count of main-code symbols.
void PutBlock(BitWriter& w, const std::map<int, int>& main, const std::map<int, int>& length, uint32_t symbols,
              int mainBase = 0) {
  PutWidths(w, main, mainBase, Highest(main), 282);
  PutWidths(w, length, 0, Highest(length), 255);
  w.Put(symbols, 15);
}

// Decodes the bits as a solid LZ77 entry after a stored entry holding
// `history`, which its matches may reach back into; it must give `expected`
// with its CRC.
void ExpectSolidEntryAfter(const std::string& history, const BitWriter& w, const std::string& expected) {
  const std::string bytes = MainHeader(kSolid) + Entry(Stored("s", history)) + Entry(Lz77("l", w.Bytes(), expected));
  AceReader ace;
  const std::vector<Decoded> got = DecodeArchive(ace, bytes);
  EXPECT_EQ(ace.errorCode, kAceOk);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].data, expected);
  EXPECT_TRUE(got[1].crcMatched);
}

// A length code of the single symbol 0: every length then costs one bit.
const std::map<int, int> kLengthZero = {{0, 1}};

// What copying (back, length) pairs after `history` appends, byte by byte.
std::string Copies(const std::string& history, const std::vector<std::pair<int, int>>& copies) {
  std::string all = history;
  for (const auto& c : copies)
    for (int k = 0; k < c.second; ++k) all += all[all.size() - static_cast<size_t>(c.first)];
  return all.substr(history.size());
}

class AceDecoder : public ::testing::Test {
 protected:
  AceReader ace;  // each test's own, with the full window unless it lowers it
};

TEST_F(AceDecoder, StoredEntriesAndEmptyEntries) {
  const std::string big = Pattern(5000, 1);
  const std::string bytes = MainHeader(kNotSolid) + Entry(Stored("big", big)) + Entry(Stored("empty", ""));
  const std::vector<Decoded> got = DecodeArchive(ace, bytes);
  EXPECT_EQ(ace.errorCode, kAceOk);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, big);
  EXPECT_TRUE(got[0].crcMatched);
  EXPECT_EQ(got[1].data, "");
  EXPECT_EQ(ace.dataCrc, 0xFFFFFFFFu);
  EXPECT_TRUE(got[1].crcMatched);
}

// The packed bytes end (the input is cut) before the entry does: what they
// hold comes out, then a read error, where the old behaviour went on to the
// claimed size over stale bytes.
TEST_F(AceDecoder, StoredEntryCutShortByTheInputIsAReadErrorWhereItEnds) {
  FileEntry e = Stored("cut", Pattern(3000, 2));
  e.packed.resize(1000);
  e.packedSizeField = 3000;
  const std::vector<Decoded> got = DecodeArchive(ace, MainHeader() + Entry(e));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, Pattern(3000, 2).substr(0, 1000));
  EXPECT_FALSE(got[0].crcMatched);
  EXPECT_EQ(ace.errorCode, kAceReadError);
}

// Literals, a match at distance 1, and a single-symbol length code: symbol 8
// sent with width 2 is decoded with one bit, yet fills only the table's
// first quarter, the rest reading as length symbol 0 (width 0, no bits).
std::string LiteralsAndRunPacked() {
  BitWriter w;
  PutBlock(w, {{'A', 1}, {260, 2}, {'B', 3}}, {{8, 2}}, 7);
  w.PutBits("0");  // 'A'
  w.PutBits(
      "10"
      "0");          // new distance 0, length symbol 8 (1 bit): ten more 'A'
  w.PutBits("0");    // 'A'
  w.PutBits("110");  // 'B'
  w.PutBits("10");   // distance 0 again; the next bits "01" index past the quarter: length 2
  w.PutBits(
      "0"
      "110");  // 'A' 'B'
  return w.Bytes();
}
const char kLiteralsAndRun[] = "AAAAAAAAAAAABBBAB";

TEST_F(AceDecoder, LiteralsDistanceOneMatchAndSingleSymbolCode) {
  const std::string bytes = MainHeader(kNotSolid) + Entry(Lz77("lz", LiteralsAndRunPacked(), kLiteralsAndRun));
  const std::vector<Decoded> got = DecodeArchive(ace, bytes);
  EXPECT_EQ(ace.errorCode, kAceOk);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, kLiteralsAndRun);
  EXPECT_TRUE(got[0].crcMatched);
}

TEST_F(AceDecoder, ContinuationSplitEntriesDecodeAsOne) {
  const std::string packed = LiteralsAndRunPacked();
  FileEntry first = Lz77("lz", packed.substr(0, 9), kLiteralsAndRun);
  first.flags |= 0x2000;
  FileEntry second = Lz77("lz", packed.substr(9), kLiteralsAndRun);
  const std::string data = Pattern(3000, 3);
  FileEntry storedFirst = Stored("st", data.substr(0, 1100));
  storedFirst.flags |= 0x2000;
  storedFirst.unpackedSize = 3000;
  storedFirst.dataCrc = AceCrc32(0xFFFFFFFFu, data.data(), 3000);
  FileEntry storedSecond = storedFirst;
  storedSecond.flags = 0x8001;
  storedSecond.packed = data.substr(1100);
  const std::string bytes = MainHeader(kNotSolid) + Entry(first) + Entry(second) + Entry(storedFirst) +
                            Entry(storedSecond) + Entry(Stored("after", "tail"));
  const std::vector<Decoded> got = DecodeArchive(ace, bytes);
  EXPECT_EQ(ace.errorCode, kAceOk);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].data, kLiteralsAndRun);
  EXPECT_TRUE(got[0].crcMatched);
  EXPECT_EQ(got[1].data, data);
  EXPECT_TRUE(got[1].crcMatched);
  EXPECT_EQ(got[2].data, "tail");
}

// Only 'Z' has a width (3, sent with a count N beyond the highest symbol,
// which is cut to it): decoded with one bit where the top three are 000, and
// everywhere else the table reads literal 0 of width 0.
TEST_F(AceDecoder, SingleSymbolMainCodeAndOversizedCount) {
  BitWriter w;
  PutWidths(w, {{'Z', 3}}, 0, 511, 282);
  PutWidths(w, kLengthZero, 0, 0, 255);
  w.Put(5, 15);
  w.PutBits("00001");
  const std::string bytes = MainHeader(kNotSolid) + Entry(Lz77("z", w.Bytes(), std::string("ZZ\0\0\0", 5)));
  const std::vector<Decoded> got = DecodeArchive(ace, bytes);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, std::string("ZZ\0\0\0", 5));
  EXPECT_TRUE(got[0].crcMatched);
}

// A solid archive: the LZ77 entry copies from the stored one before it,
// through new distances and the four recent-distance symbols.
TEST_F(AceDecoder, RecentDistancesInASolidArchive) {
  std::string history;
  for (int i = 0; i < 64; ++i) history += static_cast<char>(0x30 + i);
  BitWriter w;
  PutBlock(w, {{266, 1}, {265, 2}, {264, 3}}, kLengthZero, 3);
  w.PutBits(
      "0"
      "01000"
      "0");  // d 40
  w.PutBits(
      "10"
      "0100"
      "0");  // d 20
  w.PutBits(
      "110"
      "100"
      "0");  // d 12
  PutBlock(w, {{263, 1}, {259, 2}, {257, 3}}, kLengthZero, 3);
  w.PutBits(
      "0"
      "01"
      "0");  // d 5; ring, most recent first: 5 12 20 40
  w.PutBits(
      "10"
      "0");  // 259: 40, base 3; ring 40 5 12 20
  w.PutBits(
      "110"
      "0");  // 257: 5; ring 5 40 12 20
  PutBlock(w, {{256, 1}, {258, 2}, {259, 3}}, kLengthZero, 4);
  w.PutBits(
      "0"
      "0");  // 256: 5, ring unchanged
  w.PutBits(
      "10"
      "0");  // 258: 12, base 3; ring 12 5 40 20
  w.PutBits(
      "110"
      "0");  // 259: 20, base 3; ring 20 12 5 40
  w.PutBits(
      "0"
      "0");  // 256: 20
  const std::string expected =
      Copies(history, {{41, 2}, {21, 2}, {13, 2}, {6, 2}, {41, 3}, {6, 2}, {6, 2}, {13, 3}, {21, 3}, {21, 2}});
  ExpectSolidEntryAfter(history, w, expected);
}

// Distances 0 and 1 come from the symbol; others read c - 1 bits; the base
// length grows past distances 255 and 8191.
TEST_F(AceDecoder, DistanceClassesAndBaseLengths) {
  const std::string history = Pattern(10000, 4);
  BitWriter w;
  PutBlock(w, {{261, 1}, {262, 2}, {269, 3}}, kLengthZero, 3);
  w.PutBits(
      "0"
      "0");  // d 1
  w.PutBits(
      "10"
      "1"
      "0");  // d 3
  w.PutBits(
      "110"
      "00000000"
      "0");  // d 256: base 3
  PutBlock(w, {{273, 1}, {274, 2}}, kLengthZero, 2);
  w.PutBits(
      "0"
      "111111111111"
      "0");  // d 8191: base 3
  w.PutBits(
      "10"
      "0000000000000"
      "0");  // d 8192: base 4
  const std::string expected = Copies(history, {{2, 2}, {4, 2}, {257, 3}, {8192, 3}, {8193, 4}});
  ExpectSolidEntryAfter(history, w, expected);
}

// A main code whose second width (12) exceeds the table bits before the table
// is full: the chunk ends at its limit holding the window's old bytes (here
// the first entry's, as the archive is not solid), no error is set, and the
// next chunk reads a new block header from the bits that follow.
TEST_F(AceDecoder, CodeThatDoesNotFitEndsTheChunkEarly) {
  const std::string old = Pattern(2000, 5);
  BitWriter w;
  PutWidths(w, {{'A', 10}, {'B', 12}}, 9, 'B', 282);
  PutBlock(w, {{'A', 1}}, kLengthZero, 3);
  w.PutBits("000");
  const std::string expected = old.substr(0, 1789) + "AAA";
  const std::string bytes = MainHeader(kNotSolid) + Entry(Stored("old", old)) + Entry(Lz77("bad", w.Bytes(), expected));
  MemoryStream input;
  Borrow(input, bytes);
  ASSERT_TRUE(SetUpAceReader(ace, &input));
  ASSERT_TRUE(FindArchive(ace));
  ASSERT_TRUE(ReadHeader(ace, true));
  InitEntry(ace);
  std::vector<unsigned char> chunk(2048);
  while (DecodeChunk(ace, chunk.data(), 2048) != 0) {
  }
  ASSERT_TRUE(ReadHeader(ace, true));
  InitEntry(ace);
  ASSERT_EQ(DecodeChunk(ace, chunk.data(), 2048), 1789u);
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 1789), old.substr(0, 1789));
  ASSERT_EQ(DecodeChunk(ace, chunk.data(), 2048), 3u);
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 3), "AAA");
  EXPECT_EQ(DecodeChunk(ace, chunk.data(), 2048), 0u);
  EXPECT_EQ(ace.dataCrc, AceCrc32(0xFFFFFFFFu, expected.data(), static_cast<uint32_t>(expected.size())));
  EXPECT_EQ(ace.errorCode, kAceOk);
  CleanUpAceReader(ace);
}

// "AB" then long matches at distance 2 through a 4 KiB window, so matches
// cross its end; chunks of every size stop as described.
TEST_F(AceDecoder, ChunkLimitsAndWindowWrap) {
  BitWriter w;
  PutBlock(w, {{'A', 1}, {'B', 2}, {261, 3}}, {{255, 1}}, 42);
  w.PutBits(
      "0"
      "10");
  for (int k = 0; k < 40; ++k)
    w.PutBits(
        "110"
        "0");  // 257 bytes each
  std::string expected;
  for (int k = 0; k < 10282 / 2; ++k) expected += "AB";
  FileEntry e = Lz77("wrap", w.Bytes(), expected);
  e.parameter = 2;  // a 4 KiB dictionary
  const std::string bytes = MainHeader(kNotSolid) + Entry(e);
  struct Case {
    uint32_t n;
    uint32_t longest;  // the largest chunk allowed
    bool producesNothing;
  };
  // 8192 exceeds the window, so its chunks are cut to the window's size.
  const Case cases[] = {{2048, 2047, false}, {300, 299, false}, {260, 259, false}, {8192, 4095, false}, {259, 0, true}};
  SetAceWindowBitsLimit(ace, 12);
  for (const Case& c : cases) {
    MemoryStream input;
    Borrow(input, bytes);
    ASSERT_TRUE(SetUpAceReader(ace, &input));
    ASSERT_EQ(ace.windowBits, 12);
    ASSERT_TRUE(FindArchive(ace));
    ASSERT_TRUE(ReadHeader(ace, true));
    InitEntry(ace);
    std::vector<unsigned char> chunk(c.n);
    std::string out;
    for (int k = 0; k < 20000; ++k) {
      const uint32_t got = DecodeChunk(ace, chunk.data(), c.n);
      if (got == 0) break;
      EXPECT_LE(got, c.longest) << c.n;
      const uint32_t minimum = (c.longest < 4095 ? c.n : 4096) - 259;
      if (out.size() + got < expected.size()) {
        EXPECT_GE(got, minimum) << c.n;
      }
      out.append(chunk.begin(), chunk.begin() + got);
    }
    EXPECT_EQ(out, c.producesNothing ? std::string() : expected) << c.n;
    CleanUpAceReader(ace);
  }
}

TEST_F(AceDecoder, ErrorCodes) {
  FileEntry lz = Lz77("lz", LiteralsAndRunPacked(), kLiteralsAndRun);
  FileEntry refused = lz;
  refused.flags |= 0x4000;
  FileEntry method2 = Stored("m2", "abc");
  method2.method = 2;
  FileEntry split = Stored("split", "abcdef");
  split.flags |= 0x2000;
  std::string brokenNext = Entry(Stored("split", "ghi"));
  brokenNext[1] ^= 1;
  struct Case {
    const char* what;
    int windowLimit;
    std::string entries;
    int32_t error;
    size_t decoded;  // entries walked before the error stopped it
  };
  const Case cases[] = {
      {"dictionary beyond the window", 15, Entry(Stored("s", "ok")) + Entry(lz), kAceNoMemory, 1},
      {"no window at all", kAceMinWindowBits - 1, Entry(lz), kAceNoMemory, 0},
      {"refused flag", 20, Entry(refused), kAceRefused, 0},
      {"unknown method", 20, Entry(method2) + Entry(lz), kAceRefused, 1},
      {"bad continuation", 20, Entry(split) + brokenNext + Entry(lz), kAceReadError, 1},
  };
  for (const Case& c : cases) {
    SetAceWindowBitsLimit(ace, c.windowLimit);
    const std::vector<Decoded> got = DecodeArchive(ace, MainHeader(kNotSolid) + c.entries);
    EXPECT_EQ(ace.errorCode, c.error) << c.what;
    EXPECT_EQ(got.size(), c.decoded) << c.what;
  }
  // The same dictionary fits once the window is large enough.
  SetAceWindowBitsLimit(ace, 20);
  DecodeArchive(ace, MainHeader(kNotSolid) + Entry(lz));
  EXPECT_EQ(ace.errorCode, kAceOk);
}

}  // namespace

namespace {

// An LZ77 archive of one entry made by the archiver, and where its packed
// bytes start.
struct OneEntry {
  std::string archive;
  size_t packedAt = 0;
  std::string data;
};

OneEntry ArchiveOfText(size_t size) {
  OneEntry one;
  for (size_t k = 0; one.data.size() < size; ++k) one.data += "line " + std::to_string(k * 7919 % 1000) + " of text\n";
  one.data.resize(size);
  std::vector<unsigned char> archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  EXPECT_TRUE(writer.AddFile("t", reinterpret_cast<const unsigned char*>(one.data.data()), size, false, &error));
  EXPECT_TRUE(writer.Close(&error));
  one.archive.assign(archive.begin(), archive.end());
  // The main header's frame, then the file header's.
  const size_t main =
      4 + (static_cast<unsigned char>(one.archive[2]) | static_cast<unsigned char>(one.archive[3]) << 8);
  one.packedAt =
      main + 4 +
      (static_cast<unsigned char>(one.archive[main + 2]) | static_cast<unsigned char>(one.archive[main + 3]) << 8);
  return one;
}

// Packed bytes that end before the entry is complete stop the decoder with a
// read error where they end: what it produced is the start of the data, and
// nothing is produced from bits the archive does not hold. (The last symbols
// before the end may come out wrong all the same: a code's unfilled table
// entries, which bits past the end can select, decode to a symbol of fewer
// bits, even of none; the data CRC tells. Hence the tail left unchecked.)
TEST_F(AceDecoder, PackedBytesEndingEarlyAreAReadErrorWhereTheyEnd) {
  const OneEntry one = ArchiveOfText(60000);
  const size_t packed = one.archive.size() - one.packedAt;
  ASSERT_GT(packed, 1000u);
  struct Case {
    const char* what;
    size_t keep;  // packed bytes left in the input
  };
  const Case cases[] = {
      {"none", 0},
      {"one word", 4},
      {"a block header's worth", 60},
      {"half", packed / 2},
      {"all but a word", packed - 4},
  };
  constexpr size_t kTail = 4096;
  for (const Case& c : cases) {
    const std::vector<Decoded> got = DecodeArchive(ace, one.archive.substr(0, one.packedAt + c.keep));
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(ace.errorCode, kAceReadError) << c.what;
    EXPECT_LT(got[0].data.size(), one.data.size()) << c.what;
    const size_t checked = got[0].data.size() > kTail ? got[0].data.size() - kTail : 0;
    EXPECT_EQ(got[0].data.substr(0, checked), one.data.substr(0, checked)) << c.what;
  }
  const std::vector<Decoded> whole = DecodeArchive(ace, one.archive);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(ace.errorCode, kAceOk);
  EXPECT_EQ(whole[0].data, one.data);
}

// A header that claims far more than its packed bytes hold: the decoder ends
// at the end of the bits, not at the claim, and the walk's memory follows what
// was decoded.
TEST_F(AceDecoder, AClaimBeyondThePackedBytesEndsWhereTheBitsDo) {
  OneEntry one = ArchiveOfText(30000);
  // The unpacked size is 8 bytes into the file header's fields.
  std::vector<unsigned char> bytes(one.archive.begin(), one.archive.end());
  const size_t main = 4 + (bytes[2] | bytes[3] << 8);
  const uint32_t claim = 0x7FFFFFF0u;
  for (int k = 0; k < 4; ++k) bytes[main + 11 + k] = static_cast<unsigned char>(claim >> (8 * k));
  fuzz_support::RepairHeaderCrcs(bytes);
  const std::string edited(bytes.begin(), bytes.end());
  const std::vector<Decoded> got = DecodeArchive(ace, edited);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ace.errorCode, kAceReadError);
  ASSERT_GE(got[0].data.size(), one.data.size());
  EXPECT_EQ(got[0].data.substr(0, one.data.size()), one.data);
  // Past the encoded data only the padding of the last word is left.
  EXPECT_LT(got[0].data.size(), one.data.size() + 4096);

  size_t capacity = 0;
  std::string problem, error;
  WalkAceArchive(
      bytes.data(), static_cast<uint32_t>(bytes.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry&, const AceEntryBytes& data, const std::string& p) {
        capacity = data.capacity;
        problem = p;
      },
      &error);
  EXPECT_NE(problem.find("read error"), std::string::npos) << problem;
  EXPECT_LT(capacity, size_t{1} << 20);
}

}  // namespace
