#include "archive/ace_optimal_parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

constexpr uint32_t kUnreached = UINT32_MAX;
constexpr uint32_t kNewDistance = kAceRecentCount;  // Node::distance at or above this: a new distance + 4
// A match, a few literals, then the same distance again: up to this many literals.
constexpr int kMostLiterals = 3;

}  // namespace

AceOptimalParser::AceOptimalParser(AceMatchFinder* finder, const AceParseSettings& settings)
    : finder_(finder), settings_(settings) {
  settings_.nice = std::clamp(settings_.nice, 8, static_cast<int>(kAceMatchMost));
}

void AceOptimalParser::Run(const AceSegment& seg, const AcePrices& prices, const AceRecent& start, bool find) {
  const int32_t n = seg.size;
  const bool record = find && settings_.passes > 1;
  nodes_.assign(static_cast<size_t>(n) + 1, Node{kUnreached, 0, 0, 0, 0, 0});
  nodes_[0] = Node{0, 0, 0, 0, 0, 0};
  recents_.resize(static_cast<size_t>(n) + 1);
  recents_[0] = start;
  if (record) {
    cache_.clear();
    cacheStart_.assign(static_cast<size_t>(n) + 1, 0);
  }
  AceMatch found[AceMatchFinder::kMaxMatches];
  Node* const nodes = nodes_.data();
  auto relax = [nodes](int32_t at, uint32_t cost, int32_t length, uint32_t distance) {
    if (cost < nodes[at].cost) nodes[at] = Node{cost, length, distance, 0, 0, 0};
  };
  // A match, one to kMostLiterals literals, and the same distance again
  // (recent slot 0): the usual shape of a copy with a few bytes changed,
  // which the cheapest way to the literals may not leave the distance in
  // front for.
  auto relaxAfter = [&](int32_t i, uint32_t cost, int32_t length, uint32_t kind, uint32_t d, int32_t room) {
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
      if (total < nodes[at + again].cost)
        nodes[at + again] = Node{total, again, 0, static_cast<int16_t>(length), static_cast<int16_t>(literals), kind};
    }
  };

  for (int32_t i = 0; i < n; ++i) {
    Node& node = nodes[i];
    if (record) cacheStart_[i] = static_cast<uint32_t>(cache_.size());
    if (node.cost == kUnreached) continue;  // inside a match taken whole; the finder has seen it
    if (i > 0) {
      // After a match, a literal and slot 0, the recent distances are
      // those the first match left.
      const uint32_t kind = node.firstLength > 0 ? node.firstDistance : node.distance;
      recents_[i] = recents_[i - node.Span()];
      if (node.length == 1 && node.firstLength == 0) {
      } else if (kind < kNewDistance) {
        recents_[i].Use(static_cast<int>(kind));
      } else {
        recents_[i].Push(kind - kNewDistance);
      }
    }
    const unsigned char* cur = seg.data + i;
    const int32_t room = n - i;  // matches end within the segment
    const uint32_t reach = seg.reach + static_cast<uint32_t>(i);
    const AceMatch* matches = found;
    int count = 0;
    if (find) {
      count = finder_->Find(cur, seg.position + static_cast<uint32_t>(i), seg.avail - i, reach, found);
      if (record) cache_.insert(cache_.end(), found, found + count);
    } else {
      matches = cache_.data() + cacheStart_[i];
      count = static_cast<int>(cacheStart_[i + 1] - cacheStart_[i]);
    }
    const uint32_t here = node.cost;
    const AceRecent recent = recents_[i];
    relax(i + 1, here + prices.Literal(cur[0]), 1, 0);

    int32_t longLength = 0;  // the longest match, when it reaches the nice length
    uint32_t longDistance = 0;
    for (int r = 0; r < kAceRecentCount; ++r) {
      const uint32_t d = recent.d[r];
      bool repeated = false;
      for (int q = 0; q < r; ++q) repeated |= recent.d[q] == d;
      const int32_t base = AceRepBase(r);
      if (repeated || d >= reach || room < base) continue;
      const int32_t len = AceMatchLength(cur, cur - d - 1, std::min(room, AceRepLongest(r)));
      if (len < base) continue;
      const uint32_t repPrice = here + prices.main[kAceRecentSymbol + r];
      const uint32_t* lengthPrice = prices.length;
      for (int32_t l = base; l <= len; ++l) relax(i + l, repPrice + lengthPrice[l - base], l, static_cast<uint32_t>(r));
      if (len < room) relaxAfter(i, repPrice + lengthPrice[len - base], len, static_cast<uint32_t>(r), d, room);
      if (len >= settings_.nice && len > longLength) {
        longLength = len;
        longDistance = static_cast<uint32_t>(r);
      }
    }
    int32_t covered = 1;
    for (int k = 0; k < count; ++k) {
      const uint32_t d = matches[k].distance;
      int32_t len = std::min(matches[k].length, room);
      if (k == count - 1 && len >= settings_.nice) {
        // The finder stops at the nice length; the match may go on.
        const int32_t most = std::min({room, seg.avail - i, AceNewLongest(d)});
        len = std::max(len, AceMatchLength(cur, cur - d - 1, most));
      }
      const uint32_t distancePrice = here + prices.Distance(d);
      const int32_t base = AceNewBase(d);
      const uint32_t* lengthPrice = prices.length;
      for (int32_t l = std::max(covered + 1, base); l <= len; ++l)
        relax(i + l, distancePrice + lengthPrice[l - base], l, d + kNewDistance);
      if (len >= base && len < room)
        relaxAfter(i, distancePrice + lengthPrice[len - base], len, d + kNewDistance, d, room);
      covered = std::max(covered, len);
      if (len >= settings_.nice && len > longLength) {
        longLength = len;
        longDistance = d + kNewDistance;
      }
    }
    if (longLength == 0) continue;

    // A long match is taken as it is: the ways found past this position
    // are dropped, and the finder only enters the positions it covers.
    const uint32_t cost = longDistance < kNewDistance ? here + prices.Rep(static_cast<int>(longDistance), longLength)
                                                      : here + prices.Distance(longDistance - kNewDistance) +
                                                            prices.NewLength(longDistance - kNewDistance, longLength);
    const int32_t stop = std::min(n, i + kAceMatchMost);
    for (int32_t k = i + 1; k <= stop; ++k) nodes[k].cost = kUnreached;
    nodes[i + longLength] = Node{cost, longLength, longDistance, 0, 0, 0};
    if (find) {
      for (int32_t k = 1; k < longLength; ++k)
        finder_->Skip(cur + k, seg.position + static_cast<uint32_t>(i + k), seg.avail - i - k, reach + k);
    }
  }
  if (record) cacheStart_[n] = static_cast<uint32_t>(cache_.size());
}

void AceOptimalParser::Collect(const AceSegment& seg, std::vector<AceToken>* out, AceRecent* recent,
                               AceHistogram* histogram) {
  steps_.clear();
  for (int32_t at = seg.size; at > 0; at -= nodes_[at].Span()) {
    assert(nodes_[at].cost != kUnreached && nodes_[at].length > 0);
    steps_.push_back(at);
  }
  int32_t pos = 0;
  const auto emit = [&](int32_t length, uint32_t kind) {
    AceToken token;
    if (length == 1) {
      token = AceLiteralToken(seg.data[pos]);
    } else if (kind < kNewDistance) {
      const int slot = static_cast<int>(kind);
      token = AceRepToken(slot, length);
      recent->Use(slot);
    } else {
      const uint32_t d = kind - kNewDistance;
      token = AceNewToken(d, length);
      recent->Push(d);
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
      emit(node.firstLength, node.firstDistance);
      for (int k = 0; k < node.literals; ++k) emit(1, 0);
    }
    emit(node.length, node.distance);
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
