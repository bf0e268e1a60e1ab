/*
 * Buffers an entry's steps and writes them as blocks, each with its own main and length code.
 * Start names the output, Add collects steps and flushes when the buffer is full, and Finish
 * flushes the rest and reports whether a block failed. Flush builds prefix histograms per granule,
 * from which Cost estimates a range's bits without going through its steps again. SplitAndEmit
 * uses these estimates to choose the cuts, and EmitBlock then builds the real codes and writes
 * them.
 */
#include "archive/ace_block_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/ace_compact_code.h"

namespace {

constexpr int kGranule = 1024;         // block boundaries fall on multiples of this many steps
constexpr int kMaxBlockGranules = 31;  // 31744 steps: within the block header's count
constexpr int kBufferGranules = 8 * kMaxBlockGranules;
constexpr size_t kTokenBuffer = static_cast<size_t>(kBufferGranules) * kGranule;
constexpr size_t kStride = kAceMainSymbols + kAceLengthSymbols;
// Change kAceBlockCountBits or the granules, keep the longest block countable.
static_assert(kMaxBlockGranules * kGranule < (1 << kAceBlockCountBits), "a block's count fits its field");

// x * log2(x) for the block-cost estimate; counts never exceed the buffer.
const float* XLog2XTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kTokenBuffer + 1);
    // Set by hand because 0 * log2(0) is not a number; Cost looks up entry 0 when a range has no
    // length symbols.
    t[0] = 0;
    for (size_t i = 1; i <= kTokenBuffer; ++i) t[i] = static_cast<float>(i * std::log2(static_cast<double>(i)));
    return t;
  }();
  return table.data();
}

}  // namespace

AceBlockWriter::AceBlockWriter() { tokens_.reserve(kTokenBuffer); }

void AceBlockWriter::Start(AceBitWriter* out, bool small) {
  out_ = out;
  small_ = small;
  failed_ = false;
  tokens_.clear();
}

void AceBlockWriter::Add(const AceToken* tokens, size_t count) {
  while (count > 0) {
    const size_t n = std::min(count, kTokenBuffer - tokens_.size());
    tokens_.insert(tokens_.end(), tokens, tokens + n);
    tokens += n;
    count -= n;
    // A full buffer is emptied at once, so the next turn has room; otherwise n would be 0 and the
    // loop would not end.
    if (tokens_.size() == kTokenBuffer) Flush();
  }
}

bool AceBlockWriter::Finish() {
  Flush();
  out_ = nullptr;
  return !failed_;
}

float AceBlockWriter::Cost(int from, int to) const {
  static const float* xlogx = XLog2XTable();
  // Row g of prefix_ counts the steps before granule g, so the difference of two rows is the
  // histogram of the granules between them.
  const uint32_t* ha = prefix_.data() + static_cast<size_t>(from) * kStride;
  const uint32_t* hb = prefix_.data() + static_cast<size_t>(to) * kStride;
  // The 40 bits, and the 5 per used symbol below, are a flat estimate of the block's header and
  // width tables; without them splitting would look free.
  float bits = 40;
  uint32_t total = 0, lengthTotal = 0;
  float sum = 0, lengthSum = 0;
  for (int s = 0; s < kAceMainSymbols; ++s) {
    const uint32_t f = hb[s] - ha[s];
    if (!f) continue;
    total += f;
    sum += xlogx[f];
    bits += 5;
  }
  for (size_t s = kAceMainSymbols; s < kStride; ++s) {
    const uint32_t f = hb[s] - ha[s];
    if (!f) continue;
    lengthTotal += f;
    lengthSum += xlogx[f];
    bits += 5;
  }
  // The entropy of both codes in bits. Two symbols used 512 times each give 1024 * 10 - 2 * (512 *
  // 9) = 1024, one bit per step.
  return bits + (xlogx[total] - sum) + (xlogx[lengthTotal] - lengthSum);
}

// Splits granules [from, to) where two blocks cost less than one, and
// always where a block would grow too long.
void AceBlockWriter::SplitAndEmit(int from, int to) {
  if (to - from > 1) {
    float best = Cost(from, to);
    int at = -1;
    for (int s = from + 1; s < to; ++s) {
      const float split = Cost(from, s) + Cost(s, to);
      if (split < best) {
        best = split;
        at = s;
      }
    }
    // No cut pays, but the range is too long for one block: 40 granules become 20 and 20, and each
    // half is examined again.
    if (at < 0 && to - from > kMaxBlockGranules) at = from + (to - from) / 2;
    if (at > 0) {
      // The left part goes first, since the blocks must reach the output in the order of the
      // steps.
      SplitAndEmit(from, at);
      SplitAndEmit(at, to);
      return;
    }
  }
  EmitBlock(static_cast<size_t>(from) * kGranule, std::min(tokens_.size(), static_cast<size_t>(to) * kGranule));
}

void AceBlockWriter::Flush() {
  if (tokens_.empty()) return;
  const int granules = static_cast<int>((tokens_.size() + kGranule - 1) / kGranule);
  prefix_.assign(static_cast<size_t>(granules + 1) * kStride, 0);
  for (int g = 0; g < granules; ++g) {
    uint32_t* h = prefix_.data() + static_cast<size_t>(g + 1) * kStride;
    std::memcpy(h, h - kStride, kStride * sizeof(uint32_t));
    const size_t stop = std::min(tokens_.size(), static_cast<size_t>(g + 1) * kGranule);
    for (size_t k = static_cast<size_t>(g) * kGranule; k < stop; ++k) {
      h[tokens_[k].symbol] += 1;
      // Must count length symbols by the same test as EmitBlock, or the estimate covers other
      // symbols than are written.
      if (tokens_[k].symbol >= kAceRecentSymbol) h[kAceMainSymbols + tokens_[k].lengthSymbol] += 1;
    }
  }
  SplitAndEmit(0, granules);
  tokens_.clear();
}

bool AceBlockWriter::MakeCode(const uint32_t* freq, int highestSymbol, AceCode* code) const {
  uint64_t bits;
  return small_ ? MakeCompactAceCode(freq, highestSymbol, code, &bits) : MakeAceCode(freq, highestSymbol, code);
}

void AceBlockWriter::EmitBlock(size_t first, size_t last) {
  uint32_t mainFreq[kAceMainSymbols] = {};
  uint32_t lengthFreq[kAceLengthSymbols] = {};
  for (size_t k = first; k < last; ++k) {
    mainFreq[tokens_[k].symbol] += 1;
    if (tokens_[k].symbol >= kAceRecentSymbol) lengthFreq[tokens_[k].lengthSymbol] += 1;
  }
  AceCode mainCode, lengthCode;
  if (!MakeCode(mainFreq, kAceMainHighest, &mainCode) || !MakeCode(lengthFreq, kAceLengthHighest, &lengthCode) ||
      !WriteCodeWidths(out_, mainCode) || !WriteCodeWidths(out_, lengthCode)) {
    failed_ = true;
    return;
  }
  // The number of steps follows both width tables, and the bits of the steps come right after it.
  out_->Put(static_cast<uint32_t>(last - first), kAceBlockCountBits);
  for (size_t k = first; k < last; ++k) {
    const AceToken& t = tokens_[k];
    out_->Put(mainCode.codes[t.symbol], mainCode.widths[t.symbol]);
    if (t.symbol < kAceRecentSymbol) continue;
    // Negative for the symbols from kAceRecentSymbol up to kAceNewDistanceSymbol; these, like c =
    // 0 and 1, send no extra bits, only a length.
    const int c = t.symbol - kAceNewDistanceSymbol;
    if (c >= 2) out_->Put(t.extra, AceDistanceExtraBits(c));
    out_->Put(lengthCode.codes[t.lengthSymbol], lengthCode.widths[t.lengthSymbol]);
  }
}
