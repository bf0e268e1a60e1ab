// The price-based parse: over a segment of input, the cheapest sequence of
// literals and matches under given prices, found by a forward pass that
// keeps, for every position, the cheapest way to reach it and the recent
// distances that way leaves behind.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/ace_lz_symbols.h"
#include "archive/ace_match_finder.h"
#include "archive/ace_prices.h"

struct AceParseSettings {
  int nice = 64;   // a match this long is taken as it is, without weighing others
  int passes = 1;  // more: parse each segment again with the prices of the pass before
};

// The bytes of one segment and what lies around them.
struct AceSegment {
  const unsigned char* data;  // the segment's first byte
  uint32_t position;          // its stream position
  int32_t size;               // bytes to parse
  int32_t avail;              // bytes from `data` on that exist (at least size)
  uint32_t reach;             // how far back from `data` the history goes
};

class AceOptimalParser {
 public:
  AceOptimalParser(AceMatchFinder* finder, const AceParseSettings& settings);

  // Parses the segment, handing each of its positions to the match finder,
  // and appends the steps to `out`; `recent` is updated as the decoder will.
  // With two passes the second uses the prices of the first's steps, and
  // the cheaper result is kept.
  void Parse(const AceSegment& segment, const AcePrices& prices, AceRecent* recent, std::vector<AceToken>* out,
             AceHistogram* histogram);

 private:
  struct Node {
    uint32_t cost;
    int32_t length;          // the step that reaches this node: 1 a literal, else a match
    uint32_t distance;       // a recent slot (< 4) or a new distance + 4
    int16_t firstLength;     // > 0: the step is a match of this length, `literals` literals,
    int16_t literals;        // then `length` through recent slot 0
    uint32_t firstDistance;  // that first match's slot or distance, as `distance`

    int32_t Span() const { return firstLength > 0 ? firstLength + literals + length : length; }
  };

  void Run(const AceSegment& segment, const AcePrices& prices, const AceRecent& start, bool find);
  void Collect(const AceSegment& segment, std::vector<AceToken>* out, AceRecent* recent, AceHistogram* histogram);

  // The steps of one pass, with what they cost.
  struct Result {
    std::vector<AceToken> tokens;
    AceHistogram histogram;
    AceRecent recent;
    uint64_t bits = 0;
    void Take(AceOptimalParser* parser, const AceSegment& segment, const AceRecent& start);
  };

  AceMatchFinder* finder_;
  Result results_[2];
  AceParseSettings settings_;
  std::vector<Node> nodes_;
  std::vector<AceRecent> recents_;    // per node: the recent distances after the cheapest way there
  std::vector<AceMatch> cache_;       // matches found by the first pass
  std::vector<uint32_t> cacheStart_;  // per position: its first match in cache_
  std::vector<int32_t> steps_;        // backtracking scratch
};
