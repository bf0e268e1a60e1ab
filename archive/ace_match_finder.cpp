#include "archive/ace_match_finder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "archive/ace_lz_symbols.h"

namespace {

constexpr int kHash3Bits = 16;
constexpr int kHash4Bits = 20;
constexpr int kHash8Bits = 17;  // the window's grid positions, one slot each on average
// A slot per position of the window, a mask away from its position. The
// tree looks back one byte less than a window, so the node of the oldest
// position it visits is still its own: the position a whole window back
// shares its slot with the one being entered.
constexpr uint32_t kTreeSlots = kAceWindowSize;
constexpr uint32_t kTreeMask = kTreeSlots - 1;
constexpr uint32_t kTreeReach = kTreeSlots - 1;
constexpr uint32_t kShortReach2 = 256;   // a 2-byte match codes only up to distance 255
constexpr uint32_t kShortReach3 = 8192;  // a 3-byte match only up to 8191

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t Load16(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline uint32_t Hash3(const unsigned char* p) {
  const uint32_t v = Load16(p) | static_cast<uint32_t>(p[2]) << 16;
  return (v * 506832829u) >> (32 - kHash3Bits);
}
inline uint32_t Hash4(const unsigned char* p) { return (Load32(p) * 2654435761u) >> (32 - kHash4Bits); }
inline uint32_t Hash8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kHash8Bits));
}

// Length of the common prefix of a and b, known to be at least `from`.
inline int32_t Extend(const unsigned char* a, const unsigned char* b, int32_t from, int32_t limit) {
  return from + AceMatchLength(a + from, b + from, limit - from);
}

}  // namespace

AceMatchFinder::AceMatchFinder(int depth, int nice)
    : depth_(depth),
      nice_(std::clamp(nice, 4, static_cast<int>(kAceMatchMost))),
      head2_(size_t{1} << 16, 0),
      head3_(size_t{1} << kHash3Bits, 0),
      head4_(size_t{1} << kHash4Bits, 0),
      head8_(size_t{1} << kHash8Bits, 0),
      tree_(2 * size_t{kTreeSlots}, 0) {}

int AceMatchFinder::Find(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach, AceMatch* out) {
  return Search<true>(cur, pos, avail, reach, out);
}

void AceMatchFinder::Skip(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach) {
  Search<false>(cur, pos, avail, reach, nullptr);
}

void AceMatchFinder::Settle(const unsigned char* data, uint32_t position, uint32_t end, uint32_t floor) {
  size_t k = 0;
  for (; k < pending_.size() && end - pending_[k] >= static_cast<uint32_t>(nice_); ++k) {
    const uint32_t p = pending_[k];
    if (p < floor) continue;
    // No further back than Search looks: a node older than the window may
    // have lost its slot to a newer position, and linking through it would
    // break that position's subtree.
    Walk<false, true>(data + (p - position), p, nice_, std::min(p - floor, kTreeReach), nullptr, 0, 1);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(k));
}

void AceMatchFinder::EnterSparse(const unsigned char* cur, uint32_t pos) { head8_[Hash8(cur)] = pos; }

AceMatch AceMatchFinder::FindSparse(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach) const {
  if (avail < kSparseBytes) return {0, 0};
  const uint32_t delta = pos - head8_[Hash8(cur)];
  if (delta > std::min(reach, kAceWindowSize)) return {0, 0};
  const int32_t len = AceMatchLength(cur, cur - delta, avail);
  return len >= kSparseBytes ? AceMatch{len, delta - 1} : AceMatch{0, 0};
}

void AceMatchFinder::Forget() { pending_.clear(); }

template <bool kReport>
int AceMatchFinder::Search(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach, AceMatch* out) {
  assert(pos != 0);
  reach = std::min(reach, kTreeReach);
  if (avail < 2) {
    pending_.push_back(pos);
    return 0;
  }
  const int32_t limit = std::min(avail, nice_);
  int count = 0;
  int32_t best = 1;

  // The closest 2- and 3-byte prefixes: the only short matches worth a code.
  const uint32_t h2 = Load16(cur);
  const uint32_t delta2 = pos - head2_[h2];
  head2_[h2] = pos;
  if (kReport && delta2 <= std::min(reach, kShortReach2) && Load16(cur - delta2) == h2) {
    best = Extend(cur, cur - delta2, 2, limit);
    out[count++] = {best, delta2 - 1};
  }
  if (avail >= 3) {
    const uint32_t h3 = Hash3(cur);
    const uint32_t delta3 = pos - head3_[h3];
    head3_[h3] = pos;
    if (kReport && delta3 != delta2 && delta3 <= std::min(reach, kShortReach3) && Load16(cur - delta3) == h2 &&
        cur[2 - static_cast<int64_t>(delta3)] == cur[2]) {
      const int32_t len = Extend(cur, cur - delta3, 3, limit);
      if (len > best) {
        best = len;
        out[count++] = {len, delta3 - 1};
      }
    }
  }
  // The tree compares every position over the same nice length, or its
  // order would not hold; a position with fewer bytes after it (the end of
  // an entry) is only searched, and entered once its bytes have arrived.
  if (avail >= nice_) return Walk<kReport, true>(cur, pos, limit, reach, out, count, best);
  pending_.push_back(pos);
  if (avail < 4) return count;
  return Walk<kReport, false>(cur, pos, limit, reach, out, count, best);
}

// Walks down the tree of `cur`'s 4-byte hash. With kInsert the position
// becomes the root, the old tree split around it on the way down: every
// node's left subtree holds the older positions whose bytes sort below it,
// the right subtree those above.
template <bool kReport, bool kInsert>
int AceMatchFinder::Walk(const unsigned char* cur, uint32_t pos, int32_t limit, uint32_t reach, AceMatch* out,
                         int count, int32_t best) {
  const uint32_t h4 = Hash4(cur);
  uint32_t candidate = head4_[h4];
  uint32_t scratch[2];
  uint32_t* left = scratch;
  if (kInsert) {
    head4_[h4] = pos;
    left = &tree_[2 * (pos & kTreeMask)];
  }
  uint32_t* right = left + 1;
  int32_t leftLen = 0, rightLen = 0;
  for (int steps = depth_;; --steps) {
    const uint32_t delta = pos - candidate;
    if (candidate == 0 || delta > reach || steps == 0) {
      *left = 0;
      *right = 0;
      break;
    }
    const unsigned char* match = cur - delta;
    uint32_t* node = &tree_[2 * (candidate & kTreeMask)];
    int32_t len = std::min(leftLen, rightLen);
    if (match[len] == cur[len]) {
      len = Extend(cur, match, len + 1, limit);
      if (kReport && len > best && len >= AceNewBase(delta - 1)) {
        best = len;
        out[count++] = {len, delta - 1};
      }
      if (len >= limit) {
        // Equal up to the limit: the new node takes over this node's children.
        *left = node[0];
        *right = node[1];
        break;
      }
    }
    if (match[len] < cur[len]) {
      *left = candidate;
      left = kInsert ? node + 1 : scratch;
      candidate = node[1];
      leftLen = len;
    } else {
      *right = candidate;
      right = kInsert ? node : scratch + 1;
      candidate = node[0];
      rightLen = len;
    }
  }
  return count;
}

void AceMatchFinder::Rebase(uint32_t amount) {
  auto shift = [amount](std::vector<uint32_t>& v) {
    for (uint32_t& p : v) p = p > amount ? p - amount : 0;
  };
  shift(head2_);
  shift(head3_);
  shift(head4_);
  shift(head8_);
  for (uint32_t& p : pending_) p -= amount;
  // Slots are positions masked, so the tree must move by whole slot cycles.
  assert((amount & kTreeMask) == 0);
  shift(tree_);
}
