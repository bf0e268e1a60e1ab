// The LZ77 encoder of the ACE archiver (method 1, dictionary parameter 10).
// One encoder keeps the history of a solid archive across entries, exactly as
// the decoder keeps its window: the recent distances start afresh with
// every entry, the window only with the first entry of a solid archive or
// every entry of one that is not solid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_format.h"
#include "archive/ace_lz_symbols.h"

constexpr int kAceLevelFastest = 1;
constexpr int kAceLevelBest = 9;
constexpr int kAceLevelDefault = 6;

struct AceEncoderSettings {
  int depth = 24;             // match-finder candidates tried per position
  int nice = 64;              // a match this long is taken without weighing others
  int passes = 1;             // 2: each segment is parsed again with its own prices
  int32_t segment = 1 << 16;  // bytes parsed at once; prices follow from one segment to the next

  // 1 is quick (test payloads), 9 the smallest; the default meets the
  // archiver's speed target on every tree it was measured on.
  static AceEncoderSettings ForLevel(int level);
};

class AceEncoder {
 public:
  explicit AceEncoder(const AceEncoderSettings& settings = AceEncoderSettings());
  ~AceEncoder();
  AceEncoder(const AceEncoder&) = delete;
  AceEncoder& operator=(const AceEncoder&) = delete;

  // Forgets all history: the next entry may refer to nothing before it.
  void Reset();

  // Encodes one entry's bytes as method 1 into `packed` (replaced) and adds
  // them to the history. The packed size is always a whole number of words.
  // False when a block's codes could not be built; the packed bytes are
  // then unusable (the history has the bytes all the same).
  bool EncodeEntry(const unsigned char* data, size_t size, std::vector<unsigned char>* packed);

  // Adds bytes to the history without encoding them (a stored entry of a
  // solid archive: the decoder's window receives its bytes too).
  void AddStored(const unsigned char* data, size_t size);

 private:
  struct Impl;
  Impl* impl_;
};
