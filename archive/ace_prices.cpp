#include "archive/ace_prices.h"

#include <algorithm>
#include <cmath>

#include "archive/ace_code_builder.h"

namespace {

constexpr uint32_t kUnseenBits = kAceTableBits + 2;

void PricesFromCounts(const uint32_t* freq, int count, uint32_t* prices) {
  uint8_t widths[kAceMaxSymbols];
  LimitedWidths(freq, count, kAceTableBits, widths);
  int used = 0;
  for (int s = 0; s < count; ++s) used += freq[s] != 0;
  for (int s = 0; s < count; ++s) {
    // A lone symbol is still read with one bit.
    const uint32_t bits = widths[s] ? widths[s] : used == 0 ? 8 : kUnseenBits;
    prices[s] = bits * kAcePriceScale;
  }
}

double EntropyBits(const uint32_t* freq, int count) {
  uint64_t total = 0;
  for (int s = 0; s < count; ++s) total += freq[s];
  if (total == 0) return 0;
  double bits = 0;
  for (int s = 0; s < count; ++s)
    if (freq[s]) bits -= freq[s] * std::log2(static_cast<double>(freq[s]) / static_cast<double>(total));
  return bits;
}

}  // namespace

uint64_t AceHistogram::CodedBits() const {
  double bits = EntropyBits(main, kAceMainSymbols) + EntropyBits(length, kAceLengthSymbols);
  for (int c = 2; c + kAceNewDistanceSymbol < kAceMainSymbols; ++c)
    bits += static_cast<double>(main[kAceNewDistanceSymbol + c]) * AceDistanceExtraBits(c);
  return static_cast<uint64_t>(bits);
}

void AcePrices::FromHistogram(const AceHistogram& h) {
  PricesFromCounts(h.main, kAceMainSymbols, main);
  PricesFromCounts(h.length, kAceLengthSymbols, length);
}

void AcePrices::Initial() {
  for (int s = 0; s < 256; ++s) main[s] = 8 * kAcePriceScale;
  for (int r = 0; r < kAceRecentCount; ++r) main[kAceRecentSymbol + r] = (5 + r) * kAcePriceScale;
  for (int s = kAceNewDistanceSymbol; s < kAceMainSymbols; ++s) main[s] = 7 * kAcePriceScale;
  for (int l = 0; l < kAceLengthSymbols; ++l)
    length[l] = static_cast<uint32_t>(2 + std::min(9, AceBitLength(static_cast<uint32_t>(l)))) * kAcePriceScale;
}
