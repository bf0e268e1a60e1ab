#include "archive/ace_optimal_parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

constexpr uint32_t kUnreached = UINT32_MAX;
// A match, a few literals, then the same distance again: up to this many literals.
constexpr int kMostLiterals = 3;

}  // namespace

AceOptimalParser::AceOptimalParser(AceMatchFinder* finder, const AceParseSettings& settings)
    : finder_(finder), settings_(settings) {
  settings_.nice = std::clamp(settings_.nice, 8, static_cast<int>(kAceMatchMost));
}

// The phases of a pass, for each position the cheapest way reaches: the
// recent distances that way leaves, the matches from here (from the finder,
// or as the first pass found them), the ways on by a literal, by the recent
// distances and by the new ones, and, when a match reaches the nice length,
// that match taken whole.
void AceOptimalParser::Run(const AceSegment& seg, const AcePrices& prices, const AceRecent& start, bool find) {
  const int32_t n = seg.size;
  const bool record = find && settings_.passes > 1;
  Start(n, record);
  AceMatch found[AceMatchFinder::kMaxMatches];
  for (int32_t i = 0; i < n; ++i) {
    if (record) cacheStart_[i] = static_cast<uint32_t>(cache_.size());
    if (nodes_[i].cost == kUnreached) continue;  // inside a match taken whole; the finder has seen it
    const AceRecent recent = i > 0 ? RecentAfterWayTo(i) : start;
    recents_[i] = recent;
    const Position p{i, seg.data + i, n - i, seg.reach + static_cast<uint32_t>(i), nodes_[i].cost};
    const AceMatch* matches = nullptr;
    const int count = MatchesAt(seg, p, find, record, found, &matches);
    Relax(i + 1, p.cost + prices.Literal(p.cur[0]), 1, Via::kRecent, 0);  // a literal
    LongMatch longest = RelaxRecentMatches(seg, prices, p, recent);
    longest = RelaxNewMatches(seg, prices, p, matches, count, longest);
    if (longest.length != 0) TakeWhole(seg, prices, p, longest, find);
  }
  if (record) cacheStart_[n] = static_cast<uint32_t>(cache_.size());
}

// Every position unreached but the first, which costs nothing.
void AceOptimalParser::Start(int32_t size, bool record) {
  nodes_.assign(static_cast<size_t>(size) + 1, Node{kUnreached, 0, 0, 0, 0, Via::kRecent});
  nodes_[0] = Node{0, 0, 0, 0, 0, Via::kRecent};
  recents_.resize(static_cast<size_t>(size) + 1);
  if (record) {
    cache_.clear();
    cacheStart_.assign(static_cast<size_t>(size) + 1, 0);
  }
}

// The recent distances after the cheapest way to `at`, from those where its
// step starts. After a match, literals and slot 0, they are those the first
// match left.
AceRecent AceOptimalParser::RecentAfterWayTo(int32_t at) const {
  const Node& node = nodes_[at];
  AceRecent recent = recents_[at - node.Span()];
  if (node.firstLength == 0 && node.length == 1) return recent;  // a literal
  if (node.via == Via::kRecent) {
    recent.Use(static_cast<int>(node.distance));
  } else {
    recent.Push(node.distance);
  }
  return recent;
}

// The matches from the position: from the finder on the first pass (kept
// for the next passes when there are any), else as the first pass found them.
int AceOptimalParser::MatchesAt(const AceSegment& seg, Position p, bool find, bool record, AceMatch* found,
                                const AceMatch** matches) {
  if (!find) {
    *matches = cache_.data() + cacheStart_[p.at];
    return static_cast<int>(cacheStart_[p.at + 1] - cacheStart_[p.at]);
  }
  const int count = finder_->Find(p.cur, seg.position + static_cast<uint32_t>(p.at), seg.avail - p.at, p.reach, found);
  if (record) cache_.insert(cache_.end(), found, found + count);
  *matches = found;
  return count;
}

// Matches through the recent distances, each at every length it reaches
// (a slot holding the same distance as one before it is skipped); returns
// the longest that reaches the nice length.
AceOptimalParser::LongMatch AceOptimalParser::RelaxRecentMatches(const AceSegment& seg, const AcePrices& prices,
                                                                 Position p, const AceRecent& recent) {
  // The slots holding a distance that no slot before them holds, as bits;
  // worked out at once rather than slot by slot in the loop, whose body is
  // too large to unroll.
  const uint32_t* const ds = recent.d;
  static_assert(kAceRecentCount == 4, "one term per slot");
  const uint32_t fresh = 1u | (ds[1] != ds[0]) << 1 | ((ds[2] != ds[0]) & (ds[2] != ds[1])) << 2 |
                         ((ds[3] != ds[0]) & (ds[3] != ds[1]) & (ds[3] != ds[2])) << 3;
  LongMatch longest;
  for (int r = 0; r < kAceRecentCount; ++r) {
    const uint32_t d = recent.d[r];
    const int32_t base = AceRepBase(r);
    if (!(fresh >> r & 1) || d >= p.reach || p.room < base) continue;
    const int32_t len = AceMatchLength(p.cur, p.cur - d - 1, std::min(p.room, AceRepLongest(r)));
    if (len < base) continue;
    const uint32_t repPrice = p.cost + prices.main[kAceRecentSymbol + r];
    const uint32_t* lengthPrice = prices.length;
    const uint32_t slot = static_cast<uint32_t>(r);
    for (int32_t l = base; l <= len; ++l) Relax(p.at + l, repPrice + lengthPrice[l - base], l, Via::kRecent, slot);
    if (len < p.room)
      RelaxThroughLiterals(seg, prices, p, repPrice + lengthPrice[len - base], len, Via::kRecent, slot, d);
    if (len >= settings_.nice && len > longest.length) longest = LongMatch{len, Via::kRecent, slot};
  }
  return longest;
}

// Matches with the finder's new distances, each at the lengths that no
// shorter (so nearer) match of the list reaches already; returns the
// longest that reaches the nice length, or `longest` when none is longer.
AceOptimalParser::LongMatch AceOptimalParser::RelaxNewMatches(const AceSegment& seg, const AcePrices& prices,
                                                              Position p, const AceMatch* matches, int count,
                                                              LongMatch longest) {
  int32_t covered = 1;
  for (int k = 0; k < count; ++k) {
    const uint32_t d = matches[k].distance;
    int32_t len = std::min(matches[k].length, p.room);
    if (k == count - 1 && len >= settings_.nice) {
      // The finder stops at the nice length; the match may go on.
      const int32_t most = std::min({p.room, seg.avail - p.at, AceNewLongest(d)});
      len = std::max(len, AceMatchLength(p.cur, p.cur - d - 1, most));
    }
    const uint32_t distancePrice = p.cost + prices.Distance(d);
    const int32_t base = AceNewBase(d);
    const uint32_t* lengthPrice = prices.length;
    for (int32_t l = std::max(covered + 1, base); l <= len; ++l)
      Relax(p.at + l, distancePrice + lengthPrice[l - base], l, Via::kNew, d);
    if (len >= base && len < p.room)
      RelaxThroughLiterals(seg, prices, p, distancePrice + lengthPrice[len - base], len, Via::kNew, d, d);
    covered = std::max(covered, len);
    if (len >= settings_.nice && len > longest.length) longest = LongMatch{len, Via::kNew, d};
  }
  return longest;
}

// A long match is taken as it is: the ways found past this position are
// dropped, and the finder only enters the positions it covers.
void AceOptimalParser::TakeWhole(const AceSegment& seg, const AcePrices& prices, Position p, const LongMatch& longest,
                                 bool find) {
  const uint32_t cost =
      longest.via == Via::kRecent
          ? p.cost + prices.Rep(static_cast<int>(longest.distance), longest.length)
          : p.cost + prices.Distance(longest.distance) + prices.NewLength(longest.distance, longest.length);
  const int32_t stop = std::min(seg.size, p.at + kAceMatchMost);
  Node* const nodes = nodes_.data();
  for (int32_t k = p.at + 1; k <= stop; ++k) nodes[k].cost = kUnreached;
  nodes[p.at + longest.length] = Node{cost, longest.length, longest.distance, 0, 0, longest.via};
  if (find) {
    for (int32_t k = 1; k < longest.length; ++k)
      finder_->Skip(p.cur + k, seg.position + static_cast<uint32_t>(p.at + k), seg.avail - p.at - k, p.reach + k);
  }
}

// A way to `at` by one step, kept when it is cheaper than the best so far.
void AceOptimalParser::Relax(int32_t at, uint32_t cost, int32_t length, Via via, uint32_t distance) {
  Node& node = nodes_[at];
  if (cost < node.cost) node = Node{cost, length, distance, 0, 0, via};
}

// A match, one to kMostLiterals literals, and the same distance again
// (recent slot 0): the usual shape of a copy with a few bytes changed, which
// the cheapest way to the literals may not leave the distance in front for.
// The match goes `via` with `distance`, and copies from d + 1 bytes back.
void AceOptimalParser::RelaxThroughLiterals(const AceSegment& seg, const AcePrices& prices, Position p, uint32_t cost,
                                            int32_t length, Via via, uint32_t distance, uint32_t d) {
  const int32_t i = p.at;
  const int32_t room = p.room;
  Node* const nodes = nodes_.data();
  uint32_t withLiterals = cost;
  for (int32_t literals = 1; literals <= kMostLiterals && length + literals < room; ++literals) {
    withLiterals += prices.Literal(seg.data[i + length + literals - 1]);
    const int32_t at = i + length + literals;
    const int32_t most = std::min(room - length - literals, AceRepLongest(0));
    if (most < AceRepBase(0)) return;
    const unsigned char* from = seg.data + at;
    const int32_t again = AceMatchLength(from, from - d - 1, most);
    if (again < AceRepBase(0)) continue;
    const uint32_t total = withLiterals + prices.Rep(0, again);
    Node& node = nodes[at + again];
    if (total < node.cost)
      node = Node{total, again, distance, static_cast<int16_t>(length), static_cast<int16_t>(literals), via};
  }
}

void AceOptimalParser::Collect(const AceSegment& seg, std::vector<AceToken>* out, AceRecent* recent,
                               AceHistogram* histogram) {
  steps_.clear();
  for (int32_t at = seg.size; at > 0; at -= nodes_[at].Span()) {
    assert(nodes_[at].cost != kUnreached && nodes_[at].length > 0);
    steps_.push_back(at);
  }
  int32_t pos = 0;
  const auto emit = [&](int32_t length, Via via, uint32_t distance) {
    AceToken token;
    if (length == 1) {
      token = AceLiteralToken(seg.data[pos]);
    } else if (via == Via::kRecent) {
      const int slot = static_cast<int>(distance);
      token = AceRepToken(slot, length);
      recent->Use(slot);
    } else {
      token = AceNewToken(distance, length);
      recent->Push(distance);
    }
    // A match copies from the history, and the bytes it copies are the ones it stands for.
    assert(length == 1 || (recent->d[0] < seg.reach + static_cast<uint32_t>(pos) &&
                           AceMatchLength(seg.data + pos, seg.data + pos - recent->d[0] - 1, length) == length));
    out->push_back(token);
    if (histogram) histogram->Add(token);
    pos += length;
  };
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    const Node& node = nodes_[*it];
    if (node.firstLength > 0) {
      emit(node.firstLength, node.via, node.distance);
      for (int k = 0; k < node.literals; ++k) emit(1, Via::kRecent, 0);
      emit(node.length, Via::kRecent, 0);
    } else {
      emit(node.length, node.via, node.distance);
    }
  }
}

void AceOptimalParser::Parse(const AceSegment& seg, const AcePrices& prices, AceRecent* recent,
                             std::vector<AceToken>* out, AceHistogram* histogram) {
  if (seg.size <= 0) return;
  const AceRecent start = *recent;
  Run(seg, prices, start, true);
  if (settings_.passes < 2) {
    Collect(seg, out, recent, histogram);
    return;
  }
  // Further passes: each with the prices the steps of the best pass so far
  // would give; the cheapest result is kept.
  Result& best = results_[0];
  Result& trial = results_[1];
  best.Take(this, seg, start);
  for (int pass = 1; pass < settings_.passes; ++pass) {
    AcePrices own;
    own.FromHistogram(best.histogram);
    Run(seg, own, start, false);
    trial.Take(this, seg, start);
    if (trial.bits < best.bits) std::swap(best, trial);
  }
  out->insert(out->end(), best.tokens.begin(), best.tokens.end());
  *recent = best.recent;
  if (histogram) histogram->Merge(best.histogram);
}

void AceOptimalParser::Result::Take(AceOptimalParser* parser, const AceSegment& seg, const AceRecent& start) {
  tokens.clear();
  histogram.Clear();
  recent = start;
  parser->Collect(seg, &tokens, &recent, &histogram);
  bits = histogram.CodedBits();
}
