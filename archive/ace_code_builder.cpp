/*
 * Turns symbol counts into prefix codes and writes their widths compactly. MakeAceCode gets
 * limited widths from LimitedWidths, then AssignCodes reads the matching codes off the decoder's
 * table. To send the widths, BestPlan tries the possible bases and moduli; for each, PlanWidths
 * turns the widths into tokens, builds a small pre-code for them and adds up the bits.
 * CodeWidthsCost and WriteCodeWidths share this search, so the cost reported is that of what gets
 * written. The large scratch tables are per thread, which lets encoders run side by side.
 */
#include "archive/ace_code_builder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxLevels = 16;
constexpr int kMaxItems = 2 * kAceMaxSymbols;

struct Item {
  uint64_t weight;
  bool leaf;
};

// Package-merge over the used symbols, sorted by ascending frequency.
void PackageMerge(const uint32_t* sortedFreq, int n, int maxWidth, int* lengthOfRank) {
  static thread_local Item lists[kMaxLevels][kMaxItems];
  int sizes[kMaxLevels];
  for (int k = 0; k < n; ++k) lists[0][k] = {sortedFreq[k], true};
  sizes[0] = n;
  for (int level = 1; level < maxWidth; ++level) {
    const Item* prev = lists[level - 1];
    Item* cur = lists[level];
    int leaf = 0, pack = 0, size = 0;
    const int packages = sizes[level - 1] / 2;
    while (leaf < n || pack < packages) {
      const uint64_t packWeight = pack < packages ? prev[2 * pack].weight + prev[2 * pack + 1].weight : 0;
      if (pack >= packages || (leaf < n && sortedFreq[leaf] <= packWeight)) {
        cur[size++] = {sortedFreq[leaf++], true};
      } else {
        cur[size++] = {packWeight, false};
        ++pack;
      }
    }
    sizes[level] = size;
  }
  for (int k = 0; k < n; ++k) lengthOfRank[k] = 0;
  // The cheapest 2n - 2 items of the last level are taken, and each package among them takes its
  // two parts from the level below. A symbol's width is the number of levels where it is taken.
  // Frequencies 1, 1, 2, 4 with maxWidth 3 take 6, 4 and 2 items and get the widths 3, 3, 2, 1.
  int take = 2 * n - 2;
  for (int level = maxWidth - 1; level >= 0 && take > 0; --level) {
    int leaves = 0, packages = 0;
    for (int k = 0; k < take; ++k) (lists[level][k].leaf ? leaves : packages) += 1;
    for (int k = 0; k < leaves; ++k) lengthOfRank[k] += 1;
    take = 2 * packages;
  }
}

// One token of a width table: a difference value, or the escape with a run.
struct WidthToken {
  uint8_t symbol;
  uint8_t run;  // escape only: kAceEscapeRunMin..kAceEscapeRunMax
};

// Needs base below the smallest nonzero width and p above the largest width - base, so that 0
// stands for unused symbols alone and the values fit modulo p. Widths 5, 5, 3 with base 2 and p 4
// become the values 3, 3, 1 and the tokens 3, 0, 2.
int Tokenize(const uint8_t* widths, int highest, int base, int p, WidthToken* tokens) {
  int count = 0;
  int previous = 0;
  int i = 0;
  while (i <= highest) {
    const int value = widths[i] ? widths[i] - base : 0;
    const int diff = i == 0 ? value : (value - previous + p) % p;
    if (diff == 0) {
      int run = 1;
      while (i + run <= highest && (widths[i + run] ? widths[i + run] - base : 0) == value) ++run;
      i += run;
      while (run >= kAceEscapeRunMin) {
        // With runs of 4 to 19, a run of 21 is sent as 17 and 4, not as 19 and two single zeros.
        int take = std::min(run, kAceEscapeRunMax);
        const int left = run - take;
        // Leave no tail too short for an escape when a shorter run makes room for it.
        if (left > 0 && left < kAceEscapeRunMin && take - (kAceEscapeRunMin - left) >= kAceEscapeRunMin)
          take -= kAceEscapeRunMin - left;
        tokens[count++] = {static_cast<uint8_t>(p), static_cast<uint8_t>(take)};
        run -= take;
      }
      while (run-- > 0) tokens[count++] = {0, 0};
    } else {
      tokens[count++] = {static_cast<uint8_t>(diff), 0};
      ++i;
    }
    previous = value;
  }
  return count;
}

struct WidthPlan {
  int base = 0, p = 0, tokenCount = 0;
  uint64_t bits = UINT64_MAX;
  uint8_t preWidths[kAcePreCodeSymbols] = {};
  WidthToken tokens[kAceMaxSymbols];
};

void PlanWidths(const AceCode& code, int base, int p, WidthPlan* plan) {
  plan->base = base;
  plan->p = p;
  plan->tokenCount = Tokenize(code.widths, code.highest, base, p, plan->tokens);
  uint32_t freq[kAcePreCodeSymbols] = {};
  for (int k = 0; k < plan->tokenCount; ++k) freq[plan->tokens[k].symbol] += 1;
  LimitedWidths(freq, p + 1, kAcePreCodeBits, plan->preWidths);
  // The fixed part: N, W, P and the p + 1 pre-code widths. This sum must follow the fields
  // WriteCodeWidths puts, or the choice of plan rests on wrong costs.
  uint64_t bits = kAceWidthCountBits + kAceWidthBaseBits + kAcePreCodeHighestBits +
                  kAcePreCodeWidthBits * static_cast<unsigned>(p + 1);
  for (int k = 0; k < plan->tokenCount; ++k) {
    bits += plan->preWidths[plan->tokens[k].symbol];
    if (plan->tokens[k].symbol == p) bits += kAceEscapeRunBits;
  }
  plan->bits = bits;
}

}  // namespace

void LimitedWidths(const uint32_t* freq, int count, int maxWidth, uint8_t* widths) {
  int symbols[kAceMaxSymbols];
  int n = 0;
  for (int s = 0; s < count; ++s) {
    widths[s] = 0;
    if (freq[s] != 0) symbols[n++] = s;
  }
  if (n == 0) return;
  if (n == 1) {
    // Package-merge would take 2 * 1 - 2 = 0 items and leave the symbol without a code.
    widths[symbols[0]] = 1;
    return;
  }
  // Stable, so symbols of equal frequency stay in ascending order and the same counts give the
  // same widths with any library.
  std::stable_sort(symbols, symbols + n, [freq](int a, int b) { return freq[a] < freq[b]; });
  uint32_t sortedFreq[kAceMaxSymbols];
  for (int k = 0; k < n; ++k) sortedFreq[k] = freq[symbols[k]];
  int lengths[kAceMaxSymbols];
  PackageMerge(sortedFreq, n, maxWidth, lengths);
  for (int k = 0; k < n; ++k) widths[symbols[k]] = static_cast<uint8_t>(lengths[k]);
}

bool AssignCodes(int bits, int highest, const uint8_t* widths, uint16_t* codes) {
  uint8_t copy[kAceMaxSymbols];
  static thread_local uint16_t table[kAceTableSize];
  const uint32_t size = 1u << bits;
  // The table builder gets a copy, so that a width it changes shows up in the comparison below.
  std::memcpy(copy, widths, static_cast<size_t>(highest) + 1);
  // UINT16_MAX lies above any symbol, so the walk below refuses an entry that the builder left
  // unset.
  std::fill(table, table + size, UINT16_MAX);
  if (!BuildDecodeTable(bits, highest, copy, table)) return false;
  int used = 0;
  for (int s = 0; s <= highest; ++s) {
    if (copy[s] != widths[s]) return false;
    codes[s] = 0;
    if (widths[s]) ++used;
  }
  uint32_t pos = 0;
  for (int k = 0; k < used; ++k) {
    if (pos >= size || table[pos] > highest || widths[table[pos]] == 0) return false;
    const int width = widths[table[pos]];
    // A code of width w covers 1 << (bits - w) entries in a row, and its value is the top w bits
    // of their index. With bits 3, a width 2 symbol found at entry 4 has the code 4 >> 1 = 2, and
    // the walk goes on at entry 6.
    codes[table[pos]] = static_cast<uint16_t>(pos >> (bits - width));
    pos += 1u << (bits - width);
  }
  return true;
}

bool MakeAceCode(const uint32_t* freq, int highestSymbol, AceCode* code) {
  LimitedWidths(freq, highestSymbol + 1, kAceTableBits, code->widths);
  code->highest = 0;
  bool used = false;
  for (int s = 0; s <= highestSymbol; ++s) {
    code->codes[s] = 0;
    // Ending at the last used symbol spares sending the zero widths behind it.
    if (code->widths[s]) code->highest = s, used = true;
  }
  // An unused code is sent as all zero widths; the decoder's table for it is
  // never consulted.
  if (!used) return true;
  return AssignCodes(kAceTableBits, code->highest, code->widths, code->codes);
}

namespace {

// The cheapest W and P for the code's widths; false when none can send them.
// A code without symbols leaves `best` untouched (it is sent apart).
bool BestPlan(const AceCode& code, WidthPlan* best) {
  int low = 16, high = 0;
  for (int s = 0; s <= code.highest; ++s) {
    if (!code.widths[s]) continue;
    low = std::min<int>(low, code.widths[s]);
    high = std::max<int>(high, code.widths[s]);
  }
  // A nonzero width w is sent as w - W in 1..P-1.
  static thread_local WidthPlan trial;
  best->bits = UINT64_MAX;
  for (int base = 0; base < low; ++base) {
    // Widths from 3 to 7 with base 2 give the values 1 to 5, so p starts at 6. A larger p costs
    // one more pre-code width but changes the differences, so it may still win; on a tie the plan
    // found first stays.
    for (int p = high - base + 1; p <= kAcePreCodeMaxHighest; ++p) {
      PlanWidths(code, base, p, &trial);
      if (trial.bits < best->bits) *best = trial;
    }
  }
  return best->bits != UINT64_MAX;
}

bool HasWidths(const AceCode& code) {
  for (int s = 0; s <= code.highest; ++s)
    if (code.widths[s]) return true;
  return false;
}

// No symbol: P = 0 leaves the escape as the only pre-code symbol, read with
// one bit; one run of four zeros covers width 0.
constexpr uint64_t kEmptyCodeBits =
    kAceWidthCountBits + kAceWidthBaseBits + kAcePreCodeHighestBits + kAcePreCodeWidthBits + 1 + kAceEscapeRunBits;

}  // namespace

bool CodeWidthsCost(const AceCode& code, AceWidthsCost* cost) {
  if (!HasWidths(code)) {
    *cost = AceWidthsCost();
    cost->bits = kEmptyCodeBits;
    return true;
  }
  static thread_local WidthPlan best;
  if (!BestPlan(code, &best)) return false;
  cost->bits = best.bits;
  cost->base = best.base;
  cost->p = best.p;
  // Only entries 0 to p belong to the chosen plan.
  std::memcpy(cost->preWidths, best.preWidths, sizeof cost->preWidths);
  return true;
}

bool WriteCodeWidths(AceBitWriter* out, const AceCode& code) {
  if (!HasWidths(code)) {
    out->Put(0, kAceWidthCountBits);
    out->Put(0, kAceWidthBaseBits);
    out->Put(0, kAcePreCodeHighestBits);
    out->Put(0, kAcePreCodeWidthBits);
    out->Put(0, 1);
    out->Put(0, kAceEscapeRunBits);
    return true;
  }
  static thread_local WidthPlan best;
  if (!BestPlan(code, &best)) return false;
  uint16_t preCodes[kAcePreCodeSymbols];
  // Settled before the first Put, so a refused pre-code leaves the output untouched.
  if (!AssignCodes(kAcePreCodeBits, best.p, best.preWidths, preCodes)) return false;
  out->Put(static_cast<uint32_t>(code.highest), kAceWidthCountBits);
  out->Put(static_cast<uint32_t>(best.base), kAceWidthBaseBits);
  out->Put(static_cast<uint32_t>(best.p), kAcePreCodeHighestBits);
  for (int k = 0; k <= best.p; ++k) out->Put(best.preWidths[k], kAcePreCodeWidthBits);
  for (int k = 0; k < best.tokenCount; ++k) {
    const WidthToken& t = best.tokens[k];
    out->Put(preCodes[t.symbol], best.preWidths[t.symbol]);
    // The run is sent less its minimum: 17 repeats go out as 13.
    if (t.symbol == best.p) out->Put(static_cast<uint32_t>(t.run - kAceEscapeRunMin), kAceEscapeRunBits);
  }
  return true;
}
