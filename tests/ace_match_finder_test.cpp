// The archiver's match finder, fed as the encoder feeds it: every match it
// reports must be real, within the window and the history, and the long
// copies that are there must be found.
#include "archive/ace_match_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "archive/ace_format.h"
#include "archiver_samples.h"

namespace {

using archiver_samples::Bytes;
using archiver_samples::Random;

// Words from a small set: many equal prefixes of every length.
Bytes Words(size_t size, uint32_t seed) {
  static const char* words[] = {"self", "self.", "return ", "    ", "        ", "def ", "import ", "\n", "(", ")"};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const std::string w = words[rng() % 10];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

// 16-byte records of slowly changing fields, as in mesh or terrain data.
Bytes Records(size_t count) {
  std::mt19937 rng(3);
  Bytes out;
  uint32_t a = 7;
  for (size_t k = 0; k < count; ++k) {
    a += rng() % 3;
    const uint32_t fields[4] = {a, 0x3F800000u, static_cast<uint32_t>(k), static_cast<uint32_t>(rng() % 4)};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(fields);
    out.insert(out.end(), p, p + sizeof fields);
  }
  return out;
}

struct Feed {
  const char* name;
  Bytes data;
  std::vector<size_t> entryEnds;  // where entries end: no match may run past one
};

// Hands every position to the finder in order, as the encoder does, and
// checks each report; `longest` gets the longest match seen at each position.
void FeedAndCheck(const Feed& feed, int depth, int nice, std::vector<AceMatch>* longest) {
  AceMatchFinder finder(depth, nice);
  const Bytes& data = feed.data;
  longest->assign(data.size(), AceMatch{0, 0});
  AceMatch found[AceMatchFinder::kMaxMatches];
  size_t entry = 0;
  for (size_t p = 0; p < data.size(); ++p) {
    while (entry < feed.entryEnds.size() && feed.entryEnds[entry] <= p) ++entry;
    const size_t end = entry < feed.entryEnds.size() ? feed.entryEnds[entry] : data.size();
    // The bytes of the next entry arrive only when it starts.
    if (p == 0 || (entry > 0 && p == feed.entryEnds[entry - 1])) finder.Settle(data.data(), 1, 1 + end, 1);
    const uint32_t pos = static_cast<uint32_t>(p) + 1;
    const int32_t avail = static_cast<int32_t>(end - p);
    const int count = finder.Find(data.data() + p, pos, avail, static_cast<uint32_t>(p), found);
    int32_t previous = 1;
    for (int k = 0; k < count; ++k) {
      const AceMatch& m = found[k];
      const size_t back = m.distance + size_t{1};
      ASSERT_GT(m.length, previous) << feed.name << " at " << p << ": lengths must grow";
      previous = m.length;
      ASSERT_LE(back, p) << feed.name << " at " << p << ": the copy starts before the history";
      ASSERT_LE(back, kAceWindowSize) << feed.name << " at " << p;
      ASSERT_LE(m.length, std::min(avail, nice)) << feed.name << " at " << p;
      ASSERT_GE(static_cast<uint32_t>(m.length), AceNewBaseLength(m.distance)) << feed.name << " at " << p;
      ASSERT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(p),
                             data.begin() + static_cast<std::ptrdiff_t>(p) + m.length,
                             data.begin() + static_cast<std::ptrdiff_t>(p - back)))
          << feed.name << " at " << p << ": length " << m.length << " back " << back << " is not a copy";
    }
    if (count > 0) (*longest)[p] = found[count - 1];
  }
}

TEST(AceMatchFinder, EveryReportedMatchIsACopyWithinTheWindow) {
  // Small entries of repetitive text: positions near an entry's end cannot
  // be compared as far as the others, which the tree must not be misled by.
  Feed entries{"small entries", Words(100000, 1), {}};
  for (size_t at = 37; at < entries.data.size(); at += 37 + at % 500) entries.entryEnds.push_back(at);
  Bytes runs(50000, 'a');
  runs.insert(runs.end(), 3000, 0);
  Bytes farCopies = Random(kAceWindowSize + 5000, 7);
  for (size_t back : {size_t{kAceWindowSize}, size_t{kAceWindowSize + 1}, size_t{1000}}) {
    const size_t from = farCopies.size() - back;
    for (size_t k = 0; k < 3000; ++k) farCopies.push_back(farCopies[from + k]);
  }
  const Feed feeds[] = {
      {"random", Random(200000, 2), {}},
      {"words", Words(100000, 3), {}},
      entries,
      {"records", Records(8000), {}},
      {"runs", runs, {}},
      {"far copies", farCopies, {}},
  };
  for (const Feed& feed : feeds) {
    for (int nice : {16, 64, 257}) {
      SCOPED_TRACE(std::string(feed.name) + " nice " + std::to_string(nice));
      std::vector<AceMatch> longest;
      FeedAndCheck(feed, 24, nice, &longest);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(AceMatchFinder, FindsCopiesUpToAWindowLessOneByteBack) {
  // Copies of 3000 random bytes: a window less one byte back (the farthest
  // the tree looks, so that a node it visits is never the one being
  // entered, which has the same slot), a whole window back (the format's
  // farthest, not the tree's), a byte beyond (out of reach), and close by.
  Bytes data = Random(kAceWindowSize + 9000, 7);
  std::vector<size_t> starts;
  for (size_t back : {size_t{kAceWindowSize - 1}, size_t{kAceWindowSize}, size_t{kAceWindowSize + 1}, size_t{1000}}) {
    starts.push_back(data.size());
    const size_t from = data.size() - back;
    for (size_t k = 0; k < 3000; ++k) data.push_back(data[from + k]);
  }
  std::vector<AceMatch> longest;
  FeedAndCheck({"far", data, {}}, 24, 64, &longest);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(longest[starts[0]].length, 64);
  EXPECT_EQ(longest[starts[0]].distance, kAceWindowSize - 2);
  EXPECT_LT(longest[starts[1]].length, 8);
  EXPECT_LT(longest[starts[2]].length, 8);
  EXPECT_EQ(longest[starts[3]].length, 64);
  EXPECT_EQ(longest[starts[3]].distance, 999u);
}

TEST(AceMatchFinder, ReportsTheClosestCopyOfEachLength) {
  // "abcdefgh" far back, "abcdefXY" closer, then "abcdefgh" again: the
  // 6-byte match comes from the closer copy, the 8-byte one from the far.
  Bytes data = Random(5000, 9);
  const std::string far = "abcdefgh", near = "abcdefXY";
  data.insert(data.begin() + 100, far.begin(), far.end());
  data.insert(data.begin() + 3000, near.begin(), near.end());
  data.insert(data.end(), far.begin(), far.end());
  data.resize(data.size() + 20, 0x55);
  const size_t at = data.size() - 28;
  AceMatchFinder finder(24, 64);
  AceMatch found[AceMatchFinder::kMaxMatches];
  int count = 0;
  for (size_t p = 0; p <= at; ++p)
    count = finder.Find(data.data() + p, static_cast<uint32_t>(p) + 1, static_cast<int32_t>(data.size() - p),
                        static_cast<uint32_t>(p), found);
  ASSERT_GE(count, 2);
  EXPECT_EQ(found[count - 2].length, 6);
  EXPECT_EQ(found[count - 2].distance + 1, at - 3000);
  EXPECT_EQ(found[count - 1].length, 8);
  EXPECT_EQ(found[count - 1].distance + 1, at - 100);
}

TEST(AceMatchFinder, SparseIndexFindsACopyAtAnyAlignment) {
  const Bytes block = Random(4000, 11);
  for (size_t shift : {0, 1, 3, 7}) {
    SCOPED_TRACE(shift);
    Bytes data = Random(shift + 1000, 12);
    const size_t first = data.size();
    data.insert(data.end(), block.begin(), block.end());
    const size_t second = data.size() + 333;
    data.resize(second, 0);
    data.insert(data.end(), block.begin(), block.end());
    AceMatchFinder finder(8, 32);
    for (size_t p = 0; p + AceMatchFinder::kSparseBytes <= second; p += 1)
      if ((p + 1) % AceMatchFinder::kSparseStep == 0) finder.EnterSparse(data.data() + p, static_cast<uint32_t>(p) + 1);
    // Within one grid step of the copy's start, the copy is found.
    AceMatch m{0, 0};
    size_t p = second;
    for (; p < second + AceMatchFinder::kSparseStep && m.length == 0; ++p)
      m = finder.FindSparse(data.data() + p, static_cast<uint32_t>(p) + 1, static_cast<int32_t>(data.size() - p),
                            static_cast<uint32_t>(p));
    ASSERT_GT(m.length, 0);
    EXPECT_EQ(m.distance + 1, second - first);
    EXPECT_EQ(static_cast<size_t>(m.length), data.size() - (p - 1));
  }
}

TEST(AceMatchFinder, RebaseKeepsWhatIsFound) {
  const Bytes data = Words(100000, 5);
  const uint32_t shift = 2 * kAceWindowSize;  // positions move by whole tree cycles
  AceMatchFinder plain(16, 64), moved(16, 64);
  AceMatch a[AceMatchFinder::kMaxMatches], b[AceMatchFinder::kMaxMatches];
  for (size_t p = 0; p < data.size(); ++p) {
    const int32_t avail = static_cast<int32_t>(data.size() - p);
    const uint32_t pos = static_cast<uint32_t>(p) + 1 + shift;
    if (p == data.size() / 2) moved.Rebase(shift);
    const uint32_t movedPos = p < data.size() / 2 ? pos : pos - shift;
    const int na = plain.Find(data.data() + p, pos, avail, static_cast<uint32_t>(p), a);
    const int nb = moved.Find(data.data() + p, movedPos, avail, static_cast<uint32_t>(p), b);
    ASSERT_EQ(na, nb) << p;
    for (int k = 0; k < na; ++k) {
      EXPECT_EQ(a[k].length, b[k].length) << p;
      EXPECT_EQ(a[k].distance, b[k].distance) << p;
    }
  }
}

}  // namespace
