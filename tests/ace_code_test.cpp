#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/ace_bit_stream.h"
#include "archive/ace_code_builder.h"
#include "archive/ace_compact_code.h"

namespace {

// Reads bits the way the decoder does: little-endian 32-bit words, most
// significant bit first.
class BitSource {
 public:
  explicit BitSource(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  // Looks ahead without moving, so a table lookup can take a full index and then consume only the
  // bits its symbol uses.
  uint32_t Peek(int count) const {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k) v = (v << 1) | Bit(position_ + k);
    return v;
  }
  uint32_t Read(int count) {
    const uint32_t v = Peek(count);
    position_ += count;
    return v;
  }
  size_t position() const { return position_; }

 private:
  // Bit 0 is the top bit of byte 3: the bytes 67 45 23 D1 form the word 0xD1234567. Bytes past the
  // end read as zero, so looking ahead beyond the last symbol does no harm.
  uint32_t Bit(size_t index) const {
    const size_t word = index / 32, bit = index % 32;
    uint32_t w = 0;
    for (int b = 0; b < 4; ++b)
      if (word * 4 + b < bytes_.size()) w |= uint32_t{bytes_[word * 4 + b]} << (8 * b);
    return (w >> (31 - bit)) & 1;
  }
  // Held by reference, so the vector must outlive the reader.
  const std::vector<unsigned char>& bytes_;
  size_t position_ = 0;
};

// The decoder's width-table reading, step by step, up to (not including) the
// final table build. Returns false when the pre-code table fails.
bool ReadWidthsBack(BitSource* in, int highest, uint8_t* widths) {
  // Clears the whole alphabet, not just the part sent, so the caller's array must hold
  // kAceMaxSymbols entries.
  std::memset(widths, 0, kAceMaxSymbols);
  int n = static_cast<int>(in->Read(9));
  if (n > highest) n = highest;
  const uint32_t base = in->Read(4);
  // p is both the highest pre-code symbol, which serves as the escape, and the modulus of the
  // differences below.
  const int p = static_cast<int>(in->Read(4));
  uint8_t pre[16] = {};
  for (int k = 0; k <= p; ++k) pre[k] = static_cast<uint8_t>(in->Read(3));
  uint16_t table[2048] = {};
  if (!BuildDecodeTable(kAcePreCodeBits, p, pre, table)) return false;
  int i = 0;
  while (i <= n) {
    const uint16_t u = table[in->Peek(kAcePreCodeBits)];
    in->Read(pre[u]);
    if (u < p) {
      widths[i++] = static_cast<uint8_t>(u);
      continue;
    }
    // Symbol p is the escape: four more bits give a run of 4 to 19 zeros, cut off at n.
    int run = static_cast<int>(in->Read(4)) + 4;
    while (run-- > 0 && i <= n) widths[i++] = 0;
  }
  // The values are differences from the width before, modulo p, and must be undone in ascending
  // order. With p = 5, the values 3, 4, 0 become 3, 2, 2. A p of zero would divide by zero.
  if (p != 0)
    for (i = 1; i <= n; ++i) widths[i] = static_cast<uint8_t>((widths[i - 1] + widths[i]) % p);
  // The base goes only onto nonzero widths, since zero must still mean an unused symbol: with base
  // 9, a 1 becomes 10.
  for (i = 0; i <= n; ++i)
    if (widths[i]) widths[i] = static_cast<uint8_t>(widths[i] + base);
  return true;
}

// Symbols are drawn with repetition, so at most `used` of them get a count. About one draw in
// three adds up to 50000, the rest up to 20, which skews the widths.
std::vector<uint32_t> Frequencies(int count, uint32_t seed, int used) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> freq(count, 0);
  for (int k = 0; k < used; ++k) freq[rng() % count] += 1 + (rng() % 3 == 0 ? rng() % 50000 : rng() % 20);
  return freq;
}

TEST(AceBitWriter, FillsWordsFromTheMostSignificantBitAndStoresThemLittleEndian) {
  std::vector<unsigned char> out;
  AceBitWriter writer(&out);
  writer.Put(1, 1);
  writer.Put(0x5, 3);         // 1101 so far
  writer.Put(0x1234567, 28);  // completes the first word
  writer.Put(0x3, 2);
  writer.Flush();
  // The first word is 0xD1234567, stored low byte first. The last two bits stand at the top of a
  // second word, 0xC0000000, which Flush pads with zeros.
  const std::vector<unsigned char> expected = {0x67, 0x45, 0x23, 0xD1, 0x00, 0x00, 0x00, 0xC0};
  EXPECT_EQ(out, expected);
}

TEST(AceCodeBuilder, WidthsAreCompleteAndWithinTheLimit) {
  // Fibonacci frequencies want widths far beyond 11 without the limit.
  std::vector<uint32_t> fib(40);
  fib[0] = fib[1] = 1;
  for (size_t k = 2; k < fib.size(); ++k) fib[k] = fib[k - 1] + fib[k - 2];
  for (const auto& freq : {fib, Frequencies(283, 1, 5000), Frequencies(256, 2, 40), Frequencies(16, 3, 7)}) {
    uint8_t widths[kAceMaxSymbols];
    const int count = static_cast<int>(freq.size());
    LimitedWidths(freq.data(), count, kAceTableBits, widths);
    // The sum is 1 exactly when the code is complete, as for widths 1, 2, 2: 0.5 + 0.25 + 0.25.
    // The terms are powers of two, so the double adds them without rounding.
    double kraft = 0;
    for (int s = 0; s < count; ++s) {
      EXPECT_EQ(widths[s] != 0, freq[s] != 0) << s;
      EXPECT_LE(widths[s], kAceTableBits);
      if (widths[s]) kraft += 1.0 / (1 << widths[s]);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
  // A lone symbol is checked apart from the loop, because its single one-bit code sums to only
  // 0.5.
  uint32_t one[5] = {0, 0, 9, 0, 0};
  uint8_t widths[5];
  LimitedWidths(one, 5, kAcePreCodeBits, widths);
  EXPECT_EQ(widths[2], 1);  // the decoder reads a lone symbol with one bit
}

TEST(AceCodeBuilder, CodesDecodeThroughTheDecodersTable) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<uint32_t> freq = Frequencies(283, seed, seed * 300);
    AceCode code;
    ASSERT_TRUE(MakeAceCode(freq.data(), kAceMainHighest, &code));
    uint8_t widths[kAceMaxSymbols];
    std::memcpy(widths, code.widths, sizeof widths);
    uint16_t table[2048];
    ASSERT_TRUE(BuildDecodeTable(kAceTableBits, code.highest, widths, table));
    for (int s = 0; s <= code.highest; ++s) {
      if (!code.widths[s]) continue;
      // A code of width w owns every table index that starts with it: with 11 table bits, width 9
      // leaves a shift of 2 and so four entries.
      const int shift = kAceTableBits - code.widths[s];
      for (uint32_t low = 0; low < (1u << shift); ++low)
        ASSERT_EQ(table[(uint32_t{code.codes[s]} << shift) | low], s) << "seed " << seed << " symbol " << s;
    }
  }
}

TEST(AceCodeBuilder, WidthTablesReadBackExactly) {
  struct Case {
    const char* what;
    std::vector<uint32_t> freq;
    int highest;
  };
  std::vector<uint32_t> sparse(283, 0);  // long zero runs between few symbols: escapes
  // The 158 unused symbols between 41 and 200 exceed the 19 zeros one escape can cover.
  sparse[3] = 5, sparse[40] = 9, sparse[41] = 1, sparse[200] = 7, sparse[282] = 2;
  std::vector<uint32_t> flat(256, 10);  // one width throughout: a single pre-code symbol
  std::vector<uint32_t> single(283, 0);
  single[97] = 1000;
  // A code without any symbols must also survive the round trip, as widths that are all zero.
  std::vector<uint32_t> none(256, 0);
  std::vector<uint32_t> deep(283, 1);  // widths from 1 to 11
  for (int s = 0, f = 1; s < 12; ++s, f *= 2) deep[s] = static_cast<uint32_t>(f) * 100000;
  const Case cases[] = {
      {"random main", Frequencies(283, 7, 4000), kAceMainHighest},
      {"random length", Frequencies(256, 8, 300), kAceLengthHighest},
      {"sparse", sparse, kAceMainHighest},
      {"flat", flat, kAceLengthHighest},
      {"single", single, kAceMainHighest},
      {"none", none, kAceLengthHighest},
      {"deep", deep, kAceMainHighest},
  };
  for (const Case& c : cases) {
    AceCode code;
    ASSERT_TRUE(MakeAceCode(c.freq.data(), c.highest, &code)) << c.what;
    std::vector<unsigned char> bytes;
    AceBitWriter writer(&bytes);
    ASSERT_TRUE(WriteCodeWidths(&writer, code)) << c.what;
    writer.Put(0x5A5A, 15);  // what follows must start exactly where the table ends
    // Taken before Flush, whose padding is not part of the position the reader should reach.
    const uint64_t written = writer.BitCount();
    writer.Flush();
    BitSource in(bytes);
    uint8_t widths[kAceMaxSymbols];
    ASSERT_TRUE(ReadWidthsBack(&in, c.highest, widths)) << c.what;
    for (int s = 0; s <= c.highest; ++s) EXPECT_EQ(widths[s], code.widths[s]) << c.what << " symbol " << s;
    // A table read even one bit short or long would shift this marker.
    EXPECT_EQ(in.Read(15), 0x5A5Au) << c.what;
    EXPECT_EQ(in.position(), written) << c.what;
  }
}

uint64_t CodedBits(const std::vector<uint32_t>& freq, const AceCode& code) {
  uint64_t bits = 0;
  for (size_t s = 0; s < freq.size(); ++s) bits += uint64_t{freq[s]} * code.widths[s];
  return bits;
}

// Blocks of few steps, where the width tables weigh: the compact code is a
// valid code for the decoder, its stated cost is what it takes, never more
// than the optimal-width code with its table, and less where the symbols
// are scattered.
TEST(AceCompactCode, CostsNoMoreThanOptimalWidthsWithTheirTable) {
  struct Case {
    const char* what;
    std::vector<uint32_t> freq;
    int highest;
    bool gains;  // the table-weighed widths must beat the optimal ones
  };
  std::vector<uint32_t> lengths(256, 0);  // a small entry's match lengths: many, each seen once or twice
  for (int s : {1, 3, 4, 6, 7, 9, 11, 12, 14, 17, 20, 22, 25, 31, 33, 40, 47, 52, 58, 66}) lengths[s] = 1 + s % 2;
  lengths[255] = 1;
  std::vector<uint32_t> small(283, 0);  // digits, a few letters, the match symbols
  for (int s = '0'; s <= '9'; ++s) small[s] = 3 + s % 5;
  for (int s : {'a', 'c', 'e', 'n', 'r'}) small[s] = 2;
  for (int s : {256, 257, 258, 271, 275, 276, 277, 278, 279, 280}) small[s] = 1 + s % 7;
  std::vector<uint32_t> two(283, 0);
  two[10] = 5, two[270] = 1;
  std::vector<uint32_t> single(256, 0);
  single[3] = 9;
  const Case cases[] = {
      {"scattered lengths", lengths, kAceLengthHighest, true},
      {"small main", small, kAceMainHighest, false},
      {"two symbols", two, kAceMainHighest, false},
      {"single", single, kAceLengthHighest, false},
      {"large block", Frequencies(283, 7, 4000), kAceMainHighest, false},
  };
  for (const Case& c : cases) {
    AceCode optimal, compact;
    AceWidthsCost optimalTable, compactTable;
    ASSERT_TRUE(MakeAceCode(c.freq.data(), c.highest, &optimal)) << c.what;
    ASSERT_TRUE(CodeWidthsCost(optimal, &optimalTable)) << c.what;
    uint64_t bits = 0;
    ASSERT_TRUE(MakeCompactAceCode(c.freq.data(), c.highest, &compact, &bits)) << c.what;
    ASSERT_TRUE(CodeWidthsCost(compact, &compactTable)) << c.what;
    EXPECT_EQ(bits, CodedBits(c.freq, compact) + compactTable.bits) << c.what;
    const uint64_t before = CodedBits(c.freq, optimal) + optimalTable.bits;
    if (c.gains) {
      EXPECT_LT(bits, before) << c.what;
    } else {
      EXPECT_LE(bits, before) << c.what;
    }

    // Every used symbol has a width the table holds, the code fits, and
    // each symbol's code leads the decoder's table to it.
    uint32_t space = 0;
    for (int s = 0; s <= c.highest; ++s) {
      if (c.freq[s]) {
        EXPECT_GT(compact.widths[s], 0) << c.what << " symbol " << s;
      }
      EXPECT_LE(compact.widths[s], kAceTableBits) << c.what << " symbol " << s;
      if (compact.widths[s]) space += 1u << (kAceTableBits - compact.widths[s]);
    }
    EXPECT_LE(space, kAceTableSize) << c.what;
    uint8_t widths[kAceMaxSymbols];
    std::memcpy(widths, compact.widths, sizeof widths);
    static uint16_t table[kAceTableSize];
    ASSERT_TRUE(BuildDecodeTable(kAceTableBits, compact.highest, widths, table)) << c.what;
    for (int s = 0; s <= compact.highest; ++s) {
      if (!c.freq[s]) continue;
      EXPECT_EQ(table[uint32_t{compact.codes[s]} << (kAceTableBits - compact.widths[s])], s) << c.what << " " << s;
    }

    // The table reads back as sent, and as long as its stated cost.
    std::vector<unsigned char> bytes;
    AceBitWriter writer(&bytes);
    ASSERT_TRUE(WriteCodeWidths(&writer, compact)) << c.what;
    EXPECT_EQ(writer.BitCount(), compactTable.bits) << c.what;
    writer.Flush();
    BitSource in(bytes);
    ASSERT_TRUE(ReadWidthsBack(&in, c.highest, widths)) << c.what;
    for (int s = 0; s <= c.highest; ++s) EXPECT_EQ(widths[s], compact.widths[s]) << c.what << " symbol " << s;
  }
}

}  // namespace
