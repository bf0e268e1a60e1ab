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
constexpr int kAceLevelDefault = 7;

struct AceEncoderSettings {
  int depth = 32;             // match-finder tree nodes visited per position
  int nice = 128;             // a match this long is taken without weighing others
  int passes = 2;             // more: each segment is parsed again with the prices of its best parse
  int32_t segment = 1 << 16;  // bytes parsed at once; prices follow from one segment to the next

  // 1 is quick (test payloads), 9 the smallest. The default (and what a
  // default-made AceEncoderSettings holds) is the smallest that kept to
  // 5 MB/s on every tree it was measured on, with the jobs on 8 threads.
  static AceEncoderSettings ForLevel(int level);
};

class AceEncoder {
 public:
  explicit AceEncoder(const AceEncoderSettings& settings = AceEncoderSettings::ForLevel(kAceLevelDefault));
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
