// The real table builder against the plain one: the same order among equal
// widths (which decides every code) and the same tables, over width arrays
// of every shape the quicksort treats differently.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ace_plain_table.h"
#include "archive/ace_format.h"
#include "archive/ace_huffman.h"

namespace {

using Widths = std::vector<uint8_t>;

// Arrays of `count` widths: all equal, a few values in runs, a few at random
// with many zeros, and any byte at all.
std::vector<Widths> Shapes(int count, std::mt19937* rng) {
  std::vector<Widths> shapes;
  shapes.push_back(Widths(count, 7));
  shapes.push_back(Widths(count, 0));
  Widths runs(count), sparse(count), any(count), two(count);
  for (int k = 0; k < count; ++k) {
    runs[k] = static_cast<uint8_t>(k * 5 / count + 3);
    sparse[k] = (*rng)() % 3 == 0 ? 0 : static_cast<uint8_t>(2 + (*rng)() % 10);
    any[k] = static_cast<uint8_t>((*rng)());
    two[k] = static_cast<uint8_t>(8 + (*rng)() % 2);
  }
  shapes.push_back(runs);
  shapes.push_back(sparse);
  shapes.push_back(any);
  shapes.push_back(two);
  return shapes;
}

TEST(AceSortWidths, MovesEverySymbolAsTheFormatsQuicksortDoes) {
  std::mt19937 rng(7);
  for (int count = 2; count <= kAceMaxSymbols; ++count) {
    for (const Widths& shape : Shapes(count, &rng)) {
      Widths real = shape, plain = shape;
      std::vector<uint16_t> realSymbols(count), plainSymbols(count);
      for (int k = 0; k < count; ++k) realSymbols[k] = plainSymbols[k] = static_cast<uint16_t>(k * 3 + 1);
      SortWidths(real.data(), realSymbols.data(), 0, count - 1);
      ace_plain::SortWidths(plain.data(), plainSymbols.data(), 0, count - 1);
      ASSERT_EQ(real, plain) << "count " << count;
      ASSERT_EQ(realSymbols, plainSymbols) << "count " << count;
    }
  }
}

// Tables and lookups alike, for codes that fit, over-full ones and widths
// above the table bits; a lookup's entries past the codes take the table's
// first entries and zeros after them.
TEST(AceBuildDecodeTable, FillsWhatThePlainBuilderFills) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 3000; ++trial) {
    const int highest = static_cast<int>(rng() % (kAceMaxSymbols - 1));
    // Widths for every symbol, as the decoder keeps them: zero past `highest`.
    Widths widths(kAceMaxSymbols, 0);
    const int most = 1 + static_cast<int>(rng() % 12);
    for (int s = 0; s <= highest; ++s) widths[s] = rng() % 4 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % most);
    uint16_t held[kAceTableSize], real[kAceTableSize], plain[kAceTableSize];
    for (uint32_t e = 0; e < kAceTableSize; ++e) held[e] = static_cast<uint16_t>(e < kAcePreCodeTableSize ? e % 9 : 0);
    std::memcpy(real, held, sizeof held);
    std::memcpy(plain, held, sizeof held);
    Widths realWidths = widths, plainWidths = widths;
    const bool ok = ace_plain::BuildDecodeTable(kAceTableBits, highest, plainWidths.data(), plain);
    ASSERT_EQ(BuildDecodeTable(kAceTableBits, highest, realWidths.data(), real), ok);
    if (!ok) continue;
    ASSERT_EQ(realWidths, plainWidths);
    ASSERT_EQ(std::memcmp(real, plain, sizeof real), 0) << "trial " << trial;

    uint16_t lookup[kAceTableSize];
    Widths lookupWidths = widths;
    ASSERT_TRUE(BuildDecodeTable(kAceTableBits, highest, lookupWidths.data(), held, lookup, kAcePreCodeTableSize));
    for (uint32_t e = 0; e < kAceTableSize; ++e) {
      ASSERT_EQ(lookup[e] >> kAceLookupWidthBits, plain[e]) << "entry " << e;
      ASSERT_EQ(lookup[e] & ((1u << kAceLookupWidthBits) - 1), plainWidths[plain[e]]) << "entry " << e;
    }
  }
}

}  // namespace
