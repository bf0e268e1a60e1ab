/*
 * Turns code widths into a lookup table indexed by the next bits of input: the widths are sorted
 * longest first, then the codes take consecutive entries from the shortest up.
 */
#include "ace_plain_table.h"

namespace ace_plain {
namespace {

void Swap(uint8_t* widths, uint16_t* symbols, int a, int b) {
  const uint8_t w = widths[a];
  widths[a] = widths[b];
  widths[b] = w;
  const uint16_t s = symbols[a];
  symbols[a] = symbols[b];
  symbols[b] = s;
}

}  // namespace

// Equal widths are swapped too, and their final order decides which symbol gets which code, so
// another sorting method would build a different table.
void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right) {
  for (;;) {
    const uint8_t pivot = widths[right];
    int i = left;
    int j = right;
    for (;;) {
      while (widths[i] > pivot) i += 1;
      while (widths[j] < pivot) j -= 1;
      if (i > j) break;
      Swap(widths, symbols, i, j);
      i += 1;
      j -= 1;
      if (!(i < j)) break;
    }
    if (left < j) {
      if (left < j - 1)
        SortWidths(widths, symbols, left, j);
      else if (widths[left] < widths[j])
        Swap(widths, symbols, left, j);
    }
    if (i < right) {
      if (i < right - 1) {
        left = i;
        continue;
      }
      if (widths[i] < widths[right]) Swap(widths, symbols, i, right);
    }
    return;
  }
}

bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table) {
  uint8_t sortWidths[300];
  uint16_t sortSymbols[300];
  for (int k = 0; k <= highest; ++k) {
    sortWidths[k] = widths[k];
    sortSymbols[k] = static_cast<uint16_t>(k);
  }
  if (highest > 0) SortWidths(sortWidths, sortSymbols, 0, highest);
  sortWidths[highest + 1] = 0;
  int n = 0;
  while (sortWidths[n] != 0) n += 1;
  // Changes the caller's width only; the fill below still goes by the sorted copy.
  if (n < 2) widths[sortSymbols[0]] = 1;
  const uint32_t size = 1u << bits;
  uint32_t pos = 0;
  for (int k = n - 1; k >= 0; --k) {
    if (pos >= size) return true;
    if (sortWidths[k] > bits) return false;
    // With 3 bits and widths 1, 2, 2 for symbols 0 to 2, symbol 0 fills entries 0 to 3, symbol 1
    // entries 4 and 5, symbol 2 entries 6 and 7.
    const uint32_t span = 1u << (bits - sortWidths[k]);
    if (pos + span > size) return false;
    for (uint32_t e = 0; e < span; ++e) table[pos + e] = sortSymbols[k];
    pos += span;
  }
  return true;
}

}  // namespace ace_plain
