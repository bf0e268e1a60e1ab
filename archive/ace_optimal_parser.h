// The price-based parse: over a segment of input, the cheapest sequence of
// literals and matches under given prices, found by a forward pass that
// keeps, for every position, the cheapest way to reach it and the recent
// distances that way leaves behind.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/ace_inline.h"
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
  // How a match gives its distance: through one of the recent slots, or as a
  // new distance.
  enum class Via : uint8_t { kRecent, kNew };

  // The cheapest way found to a position: the step that ends there, a
  // literal, a match, or a match, one to three literals and a match through
  // recent slot 0 (`firstLength` > 0). `literals` takes 16 bits rather than
  // a byte: a char type's stores may alias anything, and the relax loops
  // measured slower with one.
  struct Node {
    uint32_t cost;
    int32_t length;       // the step's last part: 1 a literal, else a match of this length
    uint32_t distance;    // its match's (the first one's) slot or new distance, as `via` says
    int16_t firstLength;  // > 0: the first match's length, before `literals` literals
    int16_t literals;
    Via via;

    int32_t Span() const { return firstLength > 0 ? firstLength + literals + length : length; }
  };

  // What the phases of one position share.
  struct Position {
    int32_t at;                // in the segment
    const unsigned char* cur;  // its byte
    int32_t room;              // bytes to the segment's end: matches end within it
    uint32_t reach;            // how far back the history goes from here
    uint32_t cost;             // of the cheapest way here
  };

  // The longest match from a position once it reaches the nice length.
  struct LongMatch {
    int32_t length = 0;
    Via via = Via::kRecent;
    uint32_t distance = 0;
  };

  // One pass over the segment, a position at a time, in phases (inlined
  // whole into Run: they make its loop).
  void Run(const AceSegment& segment, const AcePrices& prices, const AceRecent& start, bool find);
  ACE_ALWAYS_INLINE void Start(int32_t size, bool record);
  ACE_ALWAYS_INLINE AceRecent RecentAfterWayTo(int32_t at) const;
  ACE_ALWAYS_INLINE int MatchesAt(const AceSegment& segment, Position p, bool find, bool record, AceMatch* found,
                                  const AceMatch** matches);
  ACE_ALWAYS_INLINE LongMatch RelaxRecentMatches(const AceSegment& segment, const AcePrices& prices, Position p,
                                                 const AceRecent& recent);
  ACE_ALWAYS_INLINE LongMatch RelaxNewMatches(const AceSegment& segment, const AcePrices& prices, Position p,
                                              const AceMatch* matches, int count, LongMatch longest);
  ACE_ALWAYS_INLINE void TakeWhole(const AceSegment& segment, const AcePrices& prices, Position p,
                                   const LongMatch& longest, bool find);
  // The steps that the phases weigh.
  ACE_ALWAYS_INLINE void Relax(int32_t at, uint32_t cost, int32_t length, Via via, uint32_t distance);
  ACE_ALWAYS_INLINE void RelaxThroughLiterals(const AceSegment& segment, const AcePrices& prices, Position p,
                                              uint32_t cost, int32_t length, Via via, uint32_t distance, uint32_t d);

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
