#include "archive/ace_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/ace_bit_stream.h"
#include "archive/ace_code_builder.h"

namespace {

constexpr int32_t kMaxMatch = kAceLongestMatch;
constexpr int32_t kLookahead = 2 * kMaxMatch + 2;  // bytes kept unparsed until more input arrives
constexpr int32_t kBufferSize = 4 * static_cast<int32_t>(kAceWindowSize);
constexpr int kHashBits = 17;
constexpr uint32_t kWindowMask = kAceWindowSize - 1;
constexpr int32_t kNone = -1;

constexpr int kLengthSymbols = kAceLengthSymbols;
constexpr int kMainSymbols = kAceMainSymbols;
constexpr int kGranule = 1024;         // block boundaries fall on multiples of this many symbols
constexpr int kMaxBlockGranules = 31;  // 31744 symbols: within the 15-bit block count
// Change kAceBlockCountBits or the granules, keep the longest block countable.
static_assert(kMaxBlockGranules * kGranule < (1 << kAceBlockCountBits), "a block's count fits its field");
constexpr int kBufferGranules = 8 * kMaxBlockGranules;
constexpr size_t kTokenBuffer = static_cast<size_t>(kBufferGranules) * kGranule;

struct Token {
  uint16_t symbol;
  uint16_t lengthSymbol;
  uint32_t extra;  // extra distance bits of a new distance
};

struct Match {
  int32_t length = 0;
  uint32_t distance = 0;  // d: the copy goes back d + 1 bytes
  int rep = -1;           // recent-distance slot r, or -1 for a new distance
  int32_t gain = 0;       // bits saved against literals (estimated)
};

inline int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }
inline int32_t NewBase(uint32_t d) { return static_cast<int32_t>(AceNewBaseLength(d)); }
inline int32_t RepBase(int r) { return static_cast<int32_t>(AceRecentBaseLength(static_cast<uint32_t>(r))); }

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint32_t Hash4(const unsigned char* p) { return (Load32(p) * 2654435761u) >> (32 - kHashBits); }

inline int32_t MatchLength(const unsigned char* a, const unsigned char* b, int32_t limit) {
  int32_t len = 0;
  while (len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + (__builtin_ctzll(x ^ y) >> 3);
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// x * log2(x) for the block-cost estimate; counts never exceed the token buffer.
const float* XLog2XTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kTokenBuffer + 1);
    t[0] = 0;
    for (size_t i = 1; i <= kTokenBuffer; ++i) t[i] = static_cast<float>(i * std::log2(static_cast<double>(i)));
    return t;
  }();
  return table.data();
}

}  // namespace

struct AceEncoder::Impl {
  AceEncoderSettings settings;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferSize);
  std::vector<int32_t> head = std::vector<int32_t>(size_t{1} << kHashBits, kNone);
  std::vector<int32_t> prev = std::vector<int32_t>(kAceWindowSize, kNone);
  int32_t end = 0;         // bytes held
  int32_t pos = 0;         // next byte to parse
  int32_t validStart = 0;  // oldest byte a match may copy from
  int32_t inserted = 0;    // positions below this are in the hash chains
  uint32_t recent[4] = {};
  int distanceIndex = 0;
  bool havePending = false;
  Match pending;
  std::vector<Token> tokens;
  std::vector<uint32_t> prefix;  // per-granule prefix histograms of the token buffer

  void StartEntry() {
    std::fill(recent, recent + 4, 0);
    distanceIndex = 0;
    havePending = false;
    tokens.clear();
  }

  // Keeps at least one window before `pos`, moving by whole windows so that
  // the ring index of prev[] stays put.
  void Slide() {
    const int32_t delta = (pos - static_cast<int32_t>(kAceWindowSize)) & ~static_cast<int32_t>(kWindowMask);
    if (delta <= 0) return;
    std::memmove(buffer.data(), buffer.data() + delta, static_cast<size_t>(end - delta));
    end -= delta;
    pos -= delta;
    inserted -= delta;
    validStart = std::max(0, validStart - delta);
    for (int32_t& v : head) v = v >= delta ? v - delta : kNone;
    for (int32_t& v : prev) v = v >= delta ? v - delta : kNone;
  }

  // Takes the bytes in; with `parse` they are encoded as they arrive,
  // otherwise only entered into the history.
  void Append(const unsigned char* data, size_t size, bool parse) {
    size_t fed = 0;
    while (fed < size) {
      if (kBufferSize - end < static_cast<int32_t>(kAceWindowSize)) Slide();
      const size_t n = std::min(size - fed, static_cast<size_t>(kBufferSize - end));
      std::memcpy(buffer.data() + end, data + fed, n);
      end += static_cast<int32_t>(n);
      fed += n;
      if (parse) {
        ParseUpTo(fed == size ? end : end - kLookahead);
      } else {
        InsertUpTo(end);
        pos = end;
      }
    }
  }

  void InsertUpTo(int32_t target) {
    const unsigned char* b = buffer.data();
    while (inserted < target && inserted + 4 <= end) {
      const uint32_t h = Hash4(b + inserted);
      prev[static_cast<uint32_t>(inserted) & kWindowMask] = head[h];
      head[h] = inserted;
      ++inserted;
    }
  }

  uint32_t RecentDistance(int r) const { return recent[(distanceIndex - r) & 3]; }

  void FindMatch(int32_t p, Match* m) const {
    const unsigned char* b = buffer.data();
    const int32_t maxLen = std::min(kMaxMatch, end - p);
    *m = Match();
    for (int r = 0; r < kAceRecentCount; ++r) {
      const int64_t source = static_cast<int64_t>(p) - RecentDistance(r) - 1;
      if (source < validStart) continue;
      const int32_t len = MatchLength(b + p, b + source, std::min(maxLen, kAceLengthHighest + RepBase(r)));
      const int32_t gain = 8 * len - (9 + r);
      if (len >= RepBase(r) && gain > m->gain) *m = {len, RecentDistance(r), r, gain};
    }
    if (maxLen < 4) return;
    int32_t bestLen = 3;
    int32_t cand = head[Hash4(b + p)];
    for (int depth = settings.maxChain; cand >= validStart && depth > 0; --depth) {
      const uint32_t d = static_cast<uint32_t>(p - cand) - 1;
      if (d >= kAceWindowSize) break;
      if (b[cand + bestLen] == b[p + bestLen] && Load32(b + cand) == Load32(b + p)) {
        const int32_t len = MatchLength(b + p, b + cand, std::min(maxLen, kAceLengthHighest + NewBase(d)));
        if (len > bestLen) {
          if (bestLen < settings.goodLength && len >= settings.goodLength) depth = (depth + 3) / 4;
          bestLen = len;
          const int32_t gain = 8 * len - (12 + std::max(0, BitLength(d) - 1));
          if (gain > m->gain && !IsRecent(d)) *m = {len, d, -1, gain};
          if (len >= settings.niceLength || len >= maxLen) break;
        }
      }
      const int32_t next = prev[static_cast<uint32_t>(cand) & kWindowMask];
      if (next >= cand) break;
      cand = next;
    }
  }

  bool IsRecent(uint32_t d) const { return d == recent[0] || d == recent[1] || d == recent[2] || d == recent[3]; }

  void EmitLiteral(unsigned char byte) { PushToken({byte, 0, 0}); }

  void EmitMatch(const Match& m) {
    if (m.rep >= 0) {
      // Move the reused distance to the front, as the decoder does.
      int slot = (distanceIndex - m.rep) & 3;
      const uint32_t d = recent[slot];
      while (slot != distanceIndex) {
        recent[slot] = recent[(slot + 1) & 3];
        slot = (slot + 1) & 3;
      }
      recent[distanceIndex] = d;
      PushToken({static_cast<uint16_t>(kAceRecentSymbol + m.rep), static_cast<uint16_t>(m.length - RepBase(m.rep)), 0});
      return;
    }
    const int c = BitLength(m.distance);
    const uint32_t extra = c >= 2 ? m.distance - (1u << (c - 1)) : 0;
    distanceIndex = (distanceIndex + 1) & 3;
    recent[distanceIndex] = m.distance;
    PushToken({static_cast<uint16_t>(kAceNewDistanceSymbol + c), static_cast<uint16_t>(m.length - NewBase(m.distance)),
               extra});
  }

  AceBitWriter* out = nullptr;
  bool failed = false;  // a block of the current entry could not be written

  void PushToken(const Token& t) {
    tokens.push_back(t);
    if (tokens.size() >= kTokenBuffer) FlushTokens();
  }

  // Parses up to `limit`, lazily: a match is deferred by one literal when the
  // match at the next byte saves more.
  void ParseUpTo(int32_t limit) {
    while (pos < limit) {
      InsertUpTo(pos);
      Match cur;
      if (havePending)
        cur = pending;
      else
        FindMatch(pos, &cur);
      havePending = false;
      if (cur.gain <= 0) {
        EmitLiteral(buffer[pos]);
        ++pos;
        continue;
      }
      if (cur.length < settings.lazyLength && pos + 1 < limit) {
        InsertUpTo(pos + 1);
        Match next;
        FindMatch(pos + 1, &next);
        if (next.gain > cur.gain) {
          EmitLiteral(buffer[pos]);
          ++pos;
          pending = next;
          havePending = true;
          continue;
        }
      }
      EmitMatch(cur);
      pos += cur.length;
    }
  }

  // ---- blocks --------------------------------------------------------------

  const uint32_t* Histogram(int granule) const {
    return prefix.data() + static_cast<size_t>(granule) * (kMainSymbols + kLengthSymbols);
  }

  float Cost(int a, int b) const {
    static const float* xlogx = XLog2XTable();
    const uint32_t* ha = Histogram(a);
    const uint32_t* hb = Histogram(b);
    float bits = 40;
    uint32_t total = 0, lengthTotal = 0;
    float sum = 0, lengthSum = 0;
    for (int s = 0; s < kMainSymbols; ++s) {
      const uint32_t f = hb[s] - ha[s];
      if (!f) continue;
      total += f;
      sum += xlogx[f];
      bits += 5;
    }
    for (int s = kMainSymbols; s < kMainSymbols + kLengthSymbols; ++s) {
      const uint32_t f = hb[s] - ha[s];
      if (!f) continue;
      lengthTotal += f;
      lengthSum += xlogx[f];
      bits += 5;
    }
    return bits + (xlogx[total] - sum) + (xlogx[lengthTotal] - lengthSum);
  }

  // Splits granules [a, b) where the statistics change enough to pay for
  // another block header, and always where a block would grow too long.
  void SplitAndEmit(int a, int b) {
    if (b - a > 1) {
      float best = Cost(a, b);
      int at = -1;
      for (int s = a + 1; s < b; ++s) {
        const float split = Cost(a, s) + Cost(s, b);
        if (split < best) {
          best = split;
          at = s;
        }
      }
      if (at < 0 && b - a > kMaxBlockGranules) at = a + (b - a) / 2;
      if (at > 0) {
        SplitAndEmit(a, at);
        SplitAndEmit(at, b);
        return;
      }
    }
    EmitBlock(static_cast<size_t>(a) * kGranule, std::min(tokens.size(), static_cast<size_t>(b) * kGranule));
  }

  void FlushTokens() {
    if (tokens.empty()) return;
    const int granules = static_cast<int>((tokens.size() + kGranule - 1) / kGranule);
    const size_t stride = kMainSymbols + kLengthSymbols;
    prefix.assign(static_cast<size_t>(granules + 1) * stride, 0);
    for (int g = 0; g < granules; ++g) {
      uint32_t* h = prefix.data() + static_cast<size_t>(g + 1) * stride;
      std::memcpy(h, h - stride, stride * sizeof(uint32_t));
      const size_t stop = std::min(tokens.size(), static_cast<size_t>(g + 1) * kGranule);
      for (size_t k = static_cast<size_t>(g) * kGranule; k < stop; ++k) {
        h[tokens[k].symbol] += 1;
        if (tokens[k].symbol >= kAceLiteralCount) h[kMainSymbols + tokens[k].lengthSymbol] += 1;
      }
    }
    SplitAndEmit(0, granules);
    tokens.clear();
  }

  // A block whose codes cannot be built or written marks the entry failed;
  // nothing of it is written.
  void EmitBlock(size_t first, size_t last) {
    uint32_t mainFreq[kMainSymbols] = {};
    uint32_t lengthFreq[kLengthSymbols] = {};
    for (size_t k = first; k < last; ++k) {
      mainFreq[tokens[k].symbol] += 1;
      if (tokens[k].symbol >= kAceLiteralCount) lengthFreq[tokens[k].lengthSymbol] += 1;
    }
    AceCode mainCode, lengthCode;
    if (!MakeAceCode(mainFreq, kAceMainHighest, &mainCode) ||
        !MakeAceCode(lengthFreq, kAceLengthHighest, &lengthCode) || !WriteCodeWidths(out, mainCode) ||
        !WriteCodeWidths(out, lengthCode)) {
      failed = true;
      return;
    }
    out->Put(static_cast<uint32_t>(last - first), kAceBlockCountBits);
    for (size_t k = first; k < last; ++k) {
      const Token& t = tokens[k];
      out->Put(mainCode.codes[t.symbol], mainCode.widths[t.symbol]);
      if (t.symbol < kAceLiteralCount) continue;
      if (t.symbol >= kAceFirstExtraBitsSymbol) out->Put(t.extra, t.symbol - (kAceFirstExtraBitsSymbol - 1));
      out->Put(lengthCode.codes[t.lengthSymbol], lengthCode.widths[t.lengthSymbol]);
    }
  }
};

AceEncoder::AceEncoder(const AceEncoderSettings& settings) : impl_(new Impl) { impl_->settings = settings; }

AceEncoder::~AceEncoder() { delete impl_; }

void AceEncoder::Reset() {
  impl_->pos = impl_->end;
  impl_->validStart = impl_->end;
}

bool AceEncoder::EncodeEntry(const unsigned char* data, size_t size, std::vector<unsigned char>* packed) {
  packed->clear();
  AceBitWriter writer(packed);
  impl_->out = &writer;
  impl_->failed = false;
  impl_->StartEntry();
  impl_->Append(data, size, true);
  impl_->FlushTokens();
  impl_->out = nullptr;
  writer.Flush();
  return !impl_->failed;
}

void AceEncoder::AddStored(const unsigned char* data, size_t size) { impl_->Append(data, size, false); }
