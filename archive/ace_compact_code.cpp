#include "archive/ace_compact_code.h"

#include <algorithm>
#include <cstring>

namespace {

// Costs are in 1/kUnit bits; a width w takes 2^(kAceTableBits - w) of the
// kUnit slots of the code space (a code fits when they add up to at most
// kUnit), and the search prices a slot at `mu`.
constexpr int64_t kUnit = int64_t{1} << kAceTableBits;
constexpr int64_t kInfinite = INT64_MAX / 4;
// A pre-code symbol the table in hand does not use is priced as the widest.
constexpr int kUnusedPreCodeBits = kAcePreCodeBits;
// An unused symbol farther than this from every used one keeps width 0:
// filling a longer gap costs more code space than the tokens it saves, and
// weighing it costs time.
constexpr int kFillReach = 4;
// Searches for the price of code space, from a start of F / ln 2 (the
// optimum for widths alone, F the symbols' total count), each round from
// the price of the round before.
constexpr int kPriceSteps = 12;
constexpr int64_t kPricePrecision = 8;
// Rounds of search, each with the pre-code of the round before.
constexpr int kRounds = 2;

uint64_t CodeBits(const uint32_t* freq, int highest, const AceCode& code) {
  uint64_t bits = 0;
  for (int s = 0; s <= highest; ++s) bits += static_cast<uint64_t>(freq[s]) * code.widths[s];
  return bits;
}

// One choice of W and P and the bits of each table token under a pre-code.
struct Setup {
  int base = 0, p = 0;
  int64_t token[kAcePreCodeSymbols] = {};                     // the escape's includes its run count
  int64_t step[kAcePreCodeSymbols][kAcePreCodeSymbols] = {};  // [v][u]: the token from value v to u
  int last = 0;                                               // the last used symbol: the N sent
};

// The search's working arrays for one code, over symbols 0..last.
struct Work {
  // Per value: the symbols' summed cost up to each symbol, and how many of
  // them cannot take the value.
  int64_t sum[kAcePreCodeSymbols][kAceMaxSymbols + 1];
  int16_t bad[kAcePreCodeSymbols][kAceMaxSymbols + 1];
  int64_t best[kAceMaxSymbols + 1][kAcePreCodeSymbols];
  int16_t from[kAceMaxSymbols + 1][kAcePreCodeSymbols];  // where the last token's symbols begin
  uint8_t fromValue[kAceMaxSymbols + 1][kAcePreCodeSymbols];
  bool fill[kAceMaxSymbols];  // an unused symbol near a used one: may take a width
  // The values each symbol may take (all of them under the search's W and P).
  int8_t lowest[kAceMaxSymbols], highest[kAceMaxSymbols];
};

// The cost of symbol s at value v (width base + v), or kInfinite.
int64_t SymbolCost(const uint32_t* freq, const Work& work, const Setup& setup, int64_t mu, int s, int v) {
  if (v == 0) return freq[s] ? kInfinite : 0;
  if (!freq[s] && !work.fill[s]) return kInfinite;
  const int w = setup.base + v;
  return kUnit * freq[s] * w + (mu << (kAceTableBits - w));
}

void PrepareSums(const uint32_t* freq, const Setup& setup, int64_t mu, Work* work) {
  const int most = std::min(setup.p - 1, kAceTableBits - setup.base);
  for (int s = 0; s <= setup.last; ++s) {
    work->lowest[s] = static_cast<int8_t>(freq[s] ? 1 : 0);
    work->highest[s] = static_cast<int8_t>(freq[s] || work->fill[s] ? most : 0);
  }
  for (int v = 0; v < setup.p; ++v) {
    const bool fits = v == 0 || setup.base + v <= kAceTableBits;
    work->sum[v][0] = 0;
    work->bad[v][0] = 0;
    for (int s = 0; s <= setup.last; ++s) {
      const int64_t c = fits ? SymbolCost(freq, *work, setup, mu, s, v) : kInfinite;
      work->sum[v][s + 1] = work->sum[v][s] + (c == kInfinite ? 0 : c);
      work->bad[v][s + 1] = static_cast<int16_t>(work->bad[v][s] + (c == kInfinite ? 1 : 0));
    }
  }
}

// The cheapest values for symbols 0..last under `mu`, as widths; returns the
// code space they take (in 1/kUnit).
int64_t Solve(const uint32_t* freq, const Setup& setup, int64_t mu, Work* work, uint8_t* widths) {
  PrepareSums(freq, setup, mu, work);
  const int end = setup.last + 1;
  const int p = setup.p;
  for (int i = 0; i <= end; ++i)
    for (int v = 0; v < p; ++v) work->best[i][v] = kInfinite;
  work->best[0][0] = 0;  // before the first symbol the previous value counts as 0
  for (int i = 0; i < end; ++i) {
    for (int v = 0; v < p; ++v) {
      const int64_t here = work->best[i][v];
      if (here >= kInfinite) continue;
      const int64_t* step = setup.step[v];
      // One token: the difference to value u.
      for (int u = work->lowest[i]; u <= work->highest[i]; ++u) {
        const int64_t cost = here + step[u] + (work->sum[u][i + 1] - work->sum[u][i]);
        if (cost < work->best[i + 1][u]) {
          work->best[i + 1][u] = cost;
          work->from[i + 1][u] = static_cast<int16_t>(i);
          work->fromValue[i + 1][u] = static_cast<uint8_t>(v);
        }
      }
      // An escape: a run of v; shorter than the least run only where the
      // table ends inside it (the decoder stops at N).
      const int shortest = std::min(kAceEscapeRunMin, end - i);
      for (int r = shortest; r <= kAceEscapeRunMax && i + r <= end; ++r) {
        if (work->bad[v][i + r] != work->bad[v][i]) break;
        const int64_t cost = here + setup.token[p] + (work->sum[v][i + r] - work->sum[v][i]);
        if (cost < work->best[i + r][v]) {
          work->best[i + r][v] = cost;
          work->from[i + r][v] = static_cast<int16_t>(i);
          work->fromValue[i + r][v] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  int value = 0;
  for (int v = 1; v < p; ++v)
    if (work->best[end][v] < work->best[end][value]) value = v;
  if (work->best[end][value] >= kInfinite) return kInfinite;
  int64_t space = 0;
  for (int i = end; i > 0;) {
    const int start = work->from[i][value];
    for (int s = start; s < i; ++s) {
      widths[s] = static_cast<uint8_t>(value ? setup.base + value : 0);
      if (value) space += int64_t{1} << (kAceTableBits - widths[s]);
    }
    value = work->fromValue[i][value];
    i = start;
  }
  return space;
}

// The widths of the least price of code space (to within 1/kPricePrecision)
// that still fits, if any; `mu` is where the search starts, and receives
// the price found.
bool SearchPrice(const uint32_t* freq, const Setup& setup, int64_t* mu, Work* work, uint8_t* widths) {
  uint8_t trial[kAceMaxSymbols];
  int64_t low = 0, high = 0;
  int64_t at = std::max<int64_t>(1, *mu);
  for (int step = 0; step < kPriceSteps; ++step) {
    std::memset(trial, 0, sizeof trial);
    if (Solve(freq, setup, at, work, trial) <= kUnit) {
      std::memcpy(widths, trial, sizeof trial);
      high = at;
    } else {
      low = at;
    }
    if (high != 0 && high - low <= high / kPricePrecision) break;
    // Doubling or halving until the fit changes, then halving the gap.
    at = high == 0 ? 2 * at : low == 0 ? std::max<int64_t>(1, at / 2) : (low + high) / 2;
    if (low == 0 && at == high) break;
  }
  if (high == 0) return false;
  *mu = high;
  return true;
}

}  // namespace

bool MakeCompactAceCode(const uint32_t* freq, int highestSymbol, AceCode* code, uint64_t* bits) {
  if (!MakeAceCode(freq, highestSymbol, code)) return false;
  AceWidthsCost table;
  if (!CodeWidthsCost(*code, &table)) return false;
  *bits = CodeBits(freq, highestSymbol, *code) + table.bits;
  int used = 0;
  uint64_t total = 0;
  Setup setup;
  for (int s = 0; s <= highestSymbol; ++s) {
    if (!freq[s]) continue;
    ++used;
    total += freq[s];
    setup.last = s;
  }
  if (used < 2) return true;  // one symbol or none: the code is its smallest already
  static thread_local Work work;
  for (int s = 0; s <= setup.last; ++s) {
    work.fill[s] = false;
    for (int k = std::max(0, s - kFillReach); k <= std::min(setup.last, s + kFillReach) && !work.fill[s]; ++k)
      work.fill[s] = freq[k] != 0;
  }
  AceCode trial;
  int64_t mu = static_cast<int64_t>(total) * 1477 / 1024;
  for (int round = 0; round < kRounds; ++round) {
    setup.base = table.base;
    setup.p = table.p;
    for (int k = 0; k <= setup.p; ++k)
      setup.token[k] = kUnit * (table.preWidths[k] ? table.preWidths[k] : kUnusedPreCodeBits);
    setup.token[setup.p] += kUnit * kAceEscapeRunBits;
    for (int v = 0; v < setup.p; ++v)
      for (int u = 0; u < setup.p; ++u) setup.step[v][u] = setup.token[(u - v + setup.p) % setup.p];
    trial = AceCode();
    if (!SearchPrice(freq, setup, &mu, &work, trial.widths)) break;
    trial.highest = setup.last;
    if (!AssignCodes(kAceTableBits, trial.highest, trial.widths, trial.codes)) break;
    if (!CodeWidthsCost(trial, &table)) break;
    const uint64_t cost = CodeBits(freq, highestSymbol, trial) + table.bits;
    // A round that gains nothing ends the search: its pre-code is no better a start.
    if (cost >= *bits) break;
    *bits = cost;
    *code = trial;
  }
  return true;
}
