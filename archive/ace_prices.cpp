#include "archive/ace_prices.h"

#include <algorithm>

#include "archive/ace_code_builder.h"

namespace {

// Seen symbols cost their code width; one the counts never saw costs what
// `unseen` says (a neutral guess), since a block of new data may well use it.
void PricesFromCounts(const uint32_t* freq, int count, const uint32_t* unseen, uint32_t* prices) {
  uint8_t widths[kAceMaxSymbols];
  LimitedWidths(freq, count, kAceTableBits, widths);
  for (int s = 0; s < count; ++s) prices[s] = widths[s] ? widths[s] * kAcePriceScale : unseen[s];
}

// What the counts cost under the code a block would build for them.
uint64_t CodedCountBits(const uint32_t* freq, int count) {
  uint8_t widths[kAceMaxSymbols];
  LimitedWidths(freq, count, kAceTableBits, widths);
  uint64_t bits = 0;
  for (int s = 0; s < count; ++s) bits += static_cast<uint64_t>(freq[s]) * widths[s];
  return bits;
}

}  // namespace

uint64_t AceHistogram::CodedBits() const {
  uint64_t bits = CodedCountBits(main, kAceMainSymbols) + CodedCountBits(length, kAceLengthSymbols);
  for (int c = 2; c + kAceNewDistanceSymbol < kAceMainSymbols; ++c)
    bits += static_cast<uint64_t>(main[kAceNewDistanceSymbol + c]) * static_cast<uint64_t>(AceDistanceExtraBits(c));
  return bits;
}

void AcePrices::FromHistogram(const AceHistogram& h) {
  AcePrices neutral;
  neutral.Initial();
  PricesFromCounts(h.main, kAceMainSymbols, neutral.main, main);
  PricesFromCounts(h.length, kAceLengthSymbols, neutral.length, length);
}

void AcePrices::Initial() {
  for (int s = 0; s < 256; ++s) main[s] = 8 * kAcePriceScale;
  for (int r = 0; r < kAceRecentCount; ++r) main[kAceRecentSymbol + r] = (5 + r) * kAcePriceScale;
  for (int s = kAceNewDistanceSymbol; s < kAceMainSymbols; ++s) main[s] = 7 * kAcePriceScale;
  for (int l = 0; l < kAceLengthSymbols; ++l)
    length[l] = static_cast<uint32_t>(2 + std::min(9, AceBitLength(static_cast<uint32_t>(l)))) * kAcePriceScale;
}
