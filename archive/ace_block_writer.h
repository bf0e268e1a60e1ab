// Groups an entry's steps into blocks, each with its own two codes, and
// writes them: the steps are buffered, and the buffer is split where the
// statistics change enough to pay for another block header.
#pragma once

#include <cstddef>
#include <vector>

#include "archive/ace_bit_stream.h"
#include "archive/ace_code_builder.h"
#include "archive/ace_lz_symbols.h"

class AceBlockWriter {
 public:
  AceBlockWriter();

  // Starts an entry's packed bytes in `out`. A small entry's blocks take
  // the codes that cost the fewest bits with their tables (MakeCompactAceCode).
  void Start(AceBitWriter* out, bool small = false);
  void Add(const AceToken* tokens, size_t count);
  // Writes what is buffered; the entry's steps end here. False when a
  // block's codes could not be built (nothing of that block is written).
  bool Finish();

 private:
  void Flush();
  float Cost(int from, int to) const;
  void SplitAndEmit(int from, int to);
  bool MakeCode(const uint32_t* freq, int highestSymbol, AceCode* code) const;
  void EmitBlock(size_t first, size_t last);

  AceBitWriter* out_ = nullptr;
  bool failed_ = false;
  bool small_ = false;
  std::vector<AceToken> tokens_;
  std::vector<uint32_t> prefix_;  // per-granule prefix histograms of the buffer
};
