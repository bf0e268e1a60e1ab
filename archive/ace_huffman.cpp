#include "archive/ace_huffman.h"

#include <cassert>
#include <cstring>

namespace {
inline void Swap(uint8_t* widths, uint16_t* symbols, int a, int b) {
  uint8_t w = widths[a];
  widths[a] = widths[b];
  widths[b] = w;
  uint16_t s = symbols[a];
  symbols[a] = symbols[b];
  symbols[b] = s;
}
}  // namespace

// Invariant of the scans: the pivot value (or a value swapped past it) lies
// within [left, right], so neither index leaves the range.
void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right) {
  assert(left >= 0 && left < right && right < kAceMaxSymbols);
  for (;;) {
    const uint8_t pivot = widths[right];
    int i = left;
    int j = right;
    for (;;) {
      while (widths[i] > pivot) ++i;
      while (widths[j] < pivot) --j;
      if (i > j) break;
      Swap(widths, symbols, i, j);
      ++i;
      --j;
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
        left = i;  // the right part is handled by this same call
        continue;
      }
      if (widths[i] < widths[right]) Swap(widths, symbols, i, right);
    }
    return;
  }
}

namespace {

// `count` copies of `value`; spans of 4 or more are whole multiples of 4.
inline void Fill(uint16_t* to, uint32_t count, uint16_t value) {
  if (count < 4) {
    for (uint32_t e = 0; e < count; ++e) to[e] = value;
    return;
  }
  const uint64_t four = value * 0x0001000100010001ull;
  for (uint32_t e = 0; e < count; e += 4) std::memcpy(to + e, &four, 8);
}

}  // namespace

bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table, uint16_t* lookup) {
  assert(bits >= 1 && bits <= kAceTableBits);
  assert(highest >= 0 && highest <= kAceMainHighest);
  uint8_t sortWidths[kAceMaxSymbols];
  uint16_t sortSymbols[kAceMaxSymbols];
  // Kept in range in release builds too: the arrays above hold no more.
  if (highest < 0) highest = 0;
  if (highest > kAceMaxSymbols - 2) highest = kAceMaxSymbols - 2;
  for (int k = 0; k <= highest; ++k) {
    sortWidths[k] = widths[k];
    sortSymbols[k] = static_cast<uint16_t>(k);
  }
  if (highest > 0) SortWidths(sortWidths, sortSymbols, 0, highest);
  sortWidths[highest + 1] = 0;  // end mark

  int n = 0;
  while (sortWidths[n] != 0) ++n;
  if (n < 2) widths[sortSymbols[0]] = 1;

  const uint32_t size = 1u << bits;
  uint32_t pos = 0;
  for (int k = n - 1; k >= 0; --k) {
    if (pos >= size) return true;
    if (sortWidths[k] > bits) return false;
    const uint32_t span = 1u << (bits - sortWidths[k]);
    if (pos + span > size) return false;
    const uint16_t symbol = sortSymbols[k];
    if (lookup)
      Fill(lookup + pos, span, static_cast<uint16_t>((symbol << kAceLookupWidthBits) | widths[symbol]));
    else
      Fill(table + pos, span, symbol);
    pos += span;
  }
  // The entries no code reached keep their symbols; their widths are final now.
  if (lookup)
    for (; pos < size; ++pos)
      lookup[pos] = static_cast<uint16_t>((table[pos] << kAceLookupWidthBits) | widths[table[pos]]);
  return true;
}
