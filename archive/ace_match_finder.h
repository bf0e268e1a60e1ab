// The match finder of the optimal parse: a binary tree per 4-byte hash over
// the last window of positions, plus the latest position of each 2- and
// 3-byte prefix for the short matches the format allows close by.
//
// Positions are stream positions (starting at 1; 0 means none). Every
// position is handed over once, in increasing order, through Find or Skip;
// positions not handed over are simply never found.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Length of the common prefix of a and b, up to `limit` bytes.
inline int32_t AceMatchLength(const unsigned char* a, const unsigned char* b, int32_t limit) {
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

struct AceMatch {
  int32_t length;
  uint32_t distance;  // d: the copy goes back d + 1 bytes
};

class AceMatchFinder {
 public:
  // depth: tree nodes visited per position; nice: a match this long ends the
  // search (and the tree's comparisons stop there).
  AceMatchFinder(int depth, int nice);

  // The largest number of matches Find reports at one position.
  static constexpr int kMaxMatches = 260;

  // Reports the matches at `pos` in increasing length, each with the
  // closest distance found for it, and enters `pos`. `cur` points at the
  // byte of `pos`; `avail` bytes may be compared from it; `reach` is how far
  // back a match may start (the bytes before that are not history).
  // Lengths are capped at min(avail, nice).
  int Find(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach, AceMatch* out);
  // Enters `pos` without reporting.
  void Skip(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach);

  // A lighter index for bytes that look random: only every eighth position
  // is entered, by its next 8 bytes, and one candidate is kept per hash,
  // so that a copy of such bytes is still found from any position.
  static constexpr uint32_t kSparseStep = 8;
  static constexpr int32_t kSparseBytes = 8;
  void EnterSparse(const unsigned char* cur, uint32_t pos);
  // The copy of at least 8 bytes at `pos`, up to `avail` long; length 0 when none.
  AceMatch FindSparse(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach) const;

  // Enters the positions that were only searched for want of bytes after
  // them, as far as the bytes up to `end` now allow. `data` holds the byte
  // of stream position `position`; `floor` is the oldest byte of history.
  void Settle(const unsigned char* data, uint32_t position, uint32_t end, uint32_t floor);
  // Drops those positions (the history before them is gone).
  void Forget();

  // Subtracts `amount` from every stored position (those below it become none).
  void Rebase(uint32_t amount);

 private:
  template <bool kReport>
  int Search(const unsigned char* cur, uint32_t pos, int32_t avail, uint32_t reach, AceMatch* out);
  template <bool kReport, bool kInsert>
  int Walk(const unsigned char* cur, uint32_t pos, int32_t limit, uint32_t reach, AceMatch* out, int count,
           int32_t best);

  int depth_;
  int nice_;
  std::vector<uint32_t> head2_;
  std::vector<uint32_t> head3_;
  std::vector<uint32_t> head4_;
  std::vector<uint32_t> head8_;    // the sparse index
  std::vector<uint32_t> tree_;     // two children per position slot
  std::vector<uint32_t> pending_;  // searched, not yet entered, in increasing order
};
