#include "archive/ace_huffman.h"

#include <cassert>
#include <cstring>

namespace {

// A width and its symbol as one key, the width on top: a swap moves both at
// once, and comparing keys against a width's bounds compares widths.
using SortKey = uint32_t;
constexpr int kKeyShift = 16;
inline SortKey Key(uint8_t width, uint16_t symbol) { return (SortKey{width} << kKeyShift) | symbol; }
inline uint8_t KeyWidth(SortKey key) { return static_cast<uint8_t>(key >> kKeyShift); }
inline uint16_t KeySymbol(SortKey key) { return static_cast<uint16_t>(key); }

inline void Swap(SortKey* keys, int a, int b) {
  const SortKey k = keys[a];
  keys[a] = keys[b];
  keys[b] = k;
}

class EqualRuns;

// The sort itself, step by step as the format gives it. Invariant of the
// scans: the pivot value (or a value swapped past it) lies within
// [left, right], so neither index leaves the range. `uniform` (may be null)
// gives, for a range whose widths are all equal, where each key ends up.
void Quicksort(SortKey* keys, int left, int right, const EqualRuns* uniform);

// Where the sort moves the keys of a range of `count` equal widths: its
// comparisons then all come out equal, so the moves depend on the count
// alone. Read off the sort itself, once, for every count.
class EqualRuns {
 public:
  EqualRuns() {
    int offset = 0;
    for (int count = 2; count <= kAceMaxSymbols; ++count) {
      start_[count] = offset;
      SortKey keys[kAceMaxSymbols];
      for (int k = 0; k < count; ++k) keys[k] = Key(0, static_cast<uint16_t>(k));
      Quicksort(keys, 0, count - 1, nullptr);
      for (int k = 0; k < count; ++k) order_[offset + k] = KeySymbol(keys[k]);
      offset += count;
    }
    assert(offset == kEntries);
  }
  // Keys of [left, right] as the sort leaves them, when all their widths are equal.
  void Apply(SortKey* keys, int left, int right) const {
    const int count = right - left + 1;
    const uint16_t* order = order_ + start_[count];
    SortKey moved[kAceMaxSymbols];
    for (int k = 0; k < count; ++k) moved[k] = keys[left + order[k]];
    std::memcpy(keys + left, moved, sizeof(SortKey) * static_cast<size_t>(count));
  }

 private:
  static constexpr int kEntries = kAceMaxSymbols * (kAceMaxSymbols + 1) / 2 - 1;  // counts 2..kAceMaxSymbols
  int start_[kAceMaxSymbols + 1] = {};
  uint16_t order_[kEntries];
};

bool AllEqual(const SortKey* keys, int left, int right) {
  const uint8_t first = KeyWidth(keys[left]);
  for (int k = left + 1; k <= right; ++k)
    if (KeyWidth(keys[k]) != first) return false;
  return true;
}

void Quicksort(SortKey* keys, int left, int right, const EqualRuns* uniform) {
  assert(left >= 0 && left < right && right < kAceMaxSymbols);
  for (;;) {
    // Most of the work on real code widths is in ranges of one width, where
    // the quicksort's moves are known in advance.
    if (uniform && AllEqual(keys, left, right)) {
      uniform->Apply(keys, left, right);
      return;
    }
    // width > pivot exactly when key > above; width < pivot when key < below.
    const uint8_t pivot = KeyWidth(keys[right]);
    const SortKey above = Key(pivot, 0xFFFF);
    const SortKey below = Key(pivot, 0);
    int i = left;
    int j = right;
    for (;;) {
      while (keys[i] > above) ++i;
      while (keys[j] < below) --j;
      if (i > j) break;
      Swap(keys, i, j);
      ++i;
      --j;
      if (!(i < j)) break;
    }
    if (left < j) {
      if (left < j - 1)
        Quicksort(keys, left, j, uniform);
      else if (KeyWidth(keys[left]) < KeyWidth(keys[j]))
        Swap(keys, left, j);
    }
    if (i < right) {
      if (i < right - 1) {
        left = i;  // the right part is handled by this same call
        continue;
      }
      if (KeyWidth(keys[i]) < KeyWidth(keys[right])) Swap(keys, i, right);
    }
    return;
  }
}

const EqualRuns& Uniform() {
  static const EqualRuns uniform;
  return uniform;
}

}  // namespace

void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right) {
  SortKey keys[kAceMaxSymbols];
  for (int k = left; k <= right; ++k) keys[k] = Key(widths[k], symbols[k]);
  Quicksort(keys, left, right, &Uniform());
  for (int k = left; k <= right; ++k) {
    widths[k] = KeyWidth(keys[k]);
    symbols[k] = KeySymbol(keys[k]);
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

bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table, uint16_t* lookup, uint32_t held) {
  assert(bits >= 1 && bits <= kAceTableBits);
  assert(highest >= 0 && highest <= kAceMainHighest);
  SortKey keys[kAceMaxSymbols];
  // Kept in range in release builds too: the array above holds no more.
  if (highest < 0) highest = 0;
  if (highest > kAceMaxSymbols - 2) highest = kAceMaxSymbols - 2;
  for (int k = 0; k <= highest; ++k) keys[k] = Key(widths[k], static_cast<uint16_t>(k));
  if (highest > 0) Quicksort(keys, 0, highest, &Uniform());
  keys[highest + 1] = Key(0, 0);  // end mark

  int n = 0;
  while (KeyWidth(keys[n]) != 0) ++n;
  if (n < 2) widths[KeySymbol(keys[0])] = 1;

  const uint32_t size = 1u << bits;
  uint32_t pos = 0;
  for (int k = n - 1; k >= 0; --k) {
    if (pos >= size) return true;
    const uint32_t width = KeyWidth(keys[k]);
    if (width > static_cast<uint32_t>(bits)) return false;
    const uint32_t span = 1u << (bits - width);
    if (pos + span > size) return false;
    const uint16_t symbol = KeySymbol(keys[k]);
    if (lookup)
      Fill(lookup + pos, span, static_cast<uint16_t>((symbol << kAceLookupWidthBits) | widths[symbol]));
    else
      Fill(table + pos, span, symbol);
    pos += span;
  }
  // The entries no code reached keep their symbols; their widths are final now.
  if (lookup) {
    for (; pos < size && pos < held; ++pos)
      lookup[pos] = static_cast<uint16_t>((table[pos] << kAceLookupWidthBits) | widths[table[pos]]);
    for (; pos < size; ++pos) lookup[pos] = widths[0];  // symbol 0
  }
  return true;
}
