#include "archive/ace_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/ace_bit_stream.h"
#include "archive/ace_block_writer.h"
#include "archive/ace_match_finder.h"
#include "archive/ace_optimal_parser.h"
#include "archive/ace_prices.h"

namespace {

constexpr uint32_t kBufferSize = 4 * kAceWindowSize;
// Bytes left unparsed until more of the entry arrives, so that every match
// the finder compares is complete.
constexpr uint32_t kLookahead = 2 * kAceMatchMost;
// Stream positions are 32-bit; past this they are moved down by whole
// cycles of the finder's tree slots.
constexpr uint32_t kRebaseAbove = 0xC0000000u;
constexpr uint32_t kRebaseStep = 2 * kAceWindowSize;
// The prices are remade once this many steps have been counted.
constexpr uint32_t kPriceTokens = 4096;
// A segment whose first bytes carry more than this many bits per byte of
// order-0 entropy (in 1/16 bits) is taken as random.
constexpr uint32_t kRandomBits = 126;  // 7.875
constexpr int32_t kSample = 4096;
// An entry smaller than this is a block or few, whose width tables are a
// large share of its bits: its codes are chosen with their tables' cost.
constexpr size_t kSmallEntry = size_t{1} << 16;

bool LooksRandom(const unsigned char* data, int32_t n) {
  if (n < kSample) return false;
  uint32_t counts[256] = {};
  for (int32_t k = 0; k < n; ++k) counts[data[k]] += 1;
  double bits = 0;
  for (uint32_t c : counts)
    if (c) bits -= c * std::log2(static_cast<double>(c) / n);
  return bits * 16 >= static_cast<double>(kRandomBits) * n;
}

struct Level {
  int depth, nice, passes;
};
constexpr Level kLevels[] = {
    {4, 16, 1}, {6, 24, 1}, {8, 32, 1}, {12, 48, 1}, {16, 64, 2}, {24, 96, 2}, {32, 128, 2}, {48, 192, 3}, {96, 257, 4},
};
static_assert(sizeof kLevels / sizeof kLevels[0] == kAceLevelBest, "one row per level");
// Change the default level's row, change AceEncoderSettings' initial values.
static_assert(kLevels[kAceLevelDefault - 1].depth == AceEncoderSettings().depth &&
                  kLevels[kAceLevelDefault - 1].nice == AceEncoderSettings().nice &&
                  kLevels[kAceLevelDefault - 1].passes == AceEncoderSettings().passes,
              "a default-made AceEncoderSettings is the default level");

}  // namespace

AceEncoderSettings AceEncoderSettings::ForLevel(int level) {
  const Level& row = kLevels[std::clamp(level, kAceLevelFastest, kAceLevelBest) - 1];
  AceEncoderSettings s;
  s.depth = row.depth;
  s.nice = row.nice;
  s.passes = row.passes;
  return s;
}

struct AceEncoder::Impl {
  explicit Impl(const AceEncoderSettings& s)
      : settings(s), finder(s.depth, s.nice), parser(&finder, AceParseSettings{s.nice, s.passes}) {
    prices.Initial();
  }

  AceEncoderSettings settings;
  AceMatchFinder finder;
  AceOptimalParser parser;
  AceBlockWriter blocks;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferSize);
  // Stream positions: of buffer[0], after the last byte held, of the next
  // byte to parse or enter, and of the oldest byte a match may copy from.
  uint32_t base = 1;
  uint32_t end = 1;
  uint32_t pos = 1;
  uint32_t floor = 1;
  AceRecent recent;
  AcePrices prices;
  AceHistogram stats;  // steps counted since the prices were last made
  std::vector<AceToken> tokens;

  unsigned char* At(uint32_t p) { return buffer.data() + (p - base); }

  // Keeps a window of history before `pos`; returns how many bytes fit now.
  uint32_t MakeRoom() {
    if (end - base == kBufferSize) {
      const uint32_t keep = pos - base > kAceWindowSize ? pos - kAceWindowSize : base;
      std::memmove(buffer.data(), At(keep), end - keep);
      base = keep;
      floor = std::max(floor, base);
    }
    return kBufferSize - (end - base);
  }

  void Rebase() {
    if (end < kRebaseAbove) return;
    const uint32_t amount = (base - 1) & ~(kRebaseStep - 1);
    finder.Rebase(amount);
    base -= amount;
    end -= amount;
    pos -= amount;
    floor -= amount;
  }

  void Append(const unsigned char* data, size_t size, bool parse) {
    while (size > 0) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, MakeRoom()));
      std::memcpy(At(end), data, n);
      end += n;
      finder.Settle(buffer.data(), base, end, floor);
      data += n;
      size -= n;
      if (!parse)
        EnterUpTo(end);
      else
        ParseUpTo(size == 0 ? end : end - kLookahead);
      Rebase();
    }
  }

  // Stored bytes: entered like parsed ones, random-looking ones only sparsely.
  void EnterUpTo(uint32_t limit) {
    while (pos < limit) {
      const uint32_t stop = pos + std::min(static_cast<uint32_t>(settings.segment), limit - pos);
      const bool random = LooksRandom(At(pos), static_cast<int32_t>(std::min<uint32_t>(stop - pos, kSample)));
      EnterSparse(pos, stop);
      for (; !random && pos < stop; ++pos) finder.Skip(At(pos), pos, static_cast<int32_t>(end - pos), pos - floor);
      pos = stop;
    }
  }

  // Every byte goes into the sparse index, which finds copies of random ones.
  void EnterSparse(uint32_t from, uint32_t to) {
    for (uint32_t k =
             (from + AceMatchFinder::kSparseStep - 1) / AceMatchFinder::kSparseStep * AceMatchFinder::kSparseStep;
         k < to && end - k >= AceMatchFinder::kSparseBytes; k += AceMatchFinder::kSparseStep)
      finder.EnterSparse(At(k), k);
  }

  void ParseUpTo(uint32_t limit) {
    while (static_cast<int32_t>(limit - pos) > 0) {
      const int32_t n = std::min(settings.segment, static_cast<int32_t>(limit - pos));
      if (LooksRandom(At(pos), std::min(n, kSample)))
        SparseSegment(n);
      else
        ParseSegment(n);
    }
  }

  void ParseSegment(int32_t n) {
    const AceSegment segment{At(pos), pos, n, static_cast<int32_t>(end - pos), pos - floor};
    tokens.clear();
    parser.Parse(segment, prices, &recent, &tokens, &stats);
    blocks.Add(tokens.data(), tokens.size());
    EnterSparse(pos, pos + static_cast<uint32_t>(n));
    pos += static_cast<uint32_t>(n);
    if (stats.tokens >= kPriceTokens) {
      prices.FromHistogram(stats);
      stats.Clear();
    }
  }

  // Bytes that look random are not worth the search: they go as literals,
  // and only a light index is kept of them, enough to find a copy of them
  // from any position (the tree does not see them).
  void SparseSegment(int32_t n) {
    tokens.clear();
    const uint32_t stop = pos + static_cast<uint32_t>(n);
    while (pos < stop) {
      const int32_t room = std::min(static_cast<int32_t>(stop - pos), AceRepLongest(0));  // fits every kind
      const unsigned char* cur = At(pos);
      // A copy goes on through the most recent distance.
      const uint32_t d0 = recent.d[0];
      int32_t len = d0 < pos - floor ? AceMatchLength(cur, cur - d0 - 1, room) : 0;
      if (len >= AceMatchFinder::kSparseBytes) {
        tokens.push_back(AceRepToken(0, len));
      } else {
        const AceMatch m = finder.FindSparse(cur, pos, room, pos - floor);
        len = m.length;
        tokens.push_back(len ? MatchToken(m.distance, len) : AceLiteralToken(*cur));
        len = std::max(len, 1);
      }
      EnterSparse(pos, pos + static_cast<uint32_t>(len));
      pos += static_cast<uint32_t>(len);
    }
    blocks.Add(tokens.data(), tokens.size());
  }

  // A match of the sparse pass, through a recent slot when it has the distance.
  AceToken MatchToken(uint32_t d, int32_t len) {
    for (int r = 0; r < kAceRecentCount; ++r) {
      if (recent.d[r] != d) continue;
      recent.Use(r);
      return AceRepToken(r, len);
    }
    recent.Push(d);
    return AceNewToken(d, len);
  }
};

AceEncoder::AceEncoder(const AceEncoderSettings& settings) : impl_(new Impl(settings)) {}

AceEncoder::~AceEncoder() { delete impl_; }

void AceEncoder::Reset() {
  impl_->floor = impl_->end;
  impl_->finder.Forget();
}

bool AceEncoder::EncodeEntry(const unsigned char* data, size_t size, std::vector<unsigned char>* packed) {
  packed->clear();
  AceBitWriter writer(packed);
  impl_->blocks.Start(&writer, size < kSmallEntry);
  impl_->recent = AceRecent();
  impl_->Append(data, size, true);
  const bool ok = impl_->blocks.Finish();
  writer.Flush();
  return ok;
}

void AceEncoder::AddStored(const unsigned char* data, size_t size) { impl_->Append(data, size, false); }
