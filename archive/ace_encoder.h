// The LZ77 encoder of the ACE archiver (method 1, dictionary parameter 10).
// One encoder keeps the history of a solid archive across entries, exactly as
// the decoder keeps its window: the recent-distance ring starts afresh with
// every entry, the window only with the first entry of a solid archive or
// every entry of one that is not solid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_format.h"

struct AceEncoderSettings {
  int maxChain = 32;    // hash-chain candidates tried per position
  int niceLength = 96;  // a match this long is taken without looking further
  int goodLength = 32;  // past this length only a quarter of the chain is tried
  int lazyLength = 32;  // a match this long is not deferred for the next byte's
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
  // False when a block's codes could not be built or written; `packed` is
  // then not a valid stream (the history holds the bytes all the same).
  bool EncodeEntry(const unsigned char* data, size_t size, std::vector<unsigned char>* packed);

  // Adds bytes to the history without encoding them (a stored entry of a
  // solid archive: the decoder's window receives its bytes too).
  void AddStored(const unsigned char* data, size_t size);

 private:
  struct Impl;
  Impl* impl_;
};
