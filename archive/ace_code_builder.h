// Prefix codes for the ACE encoder: width limits, the codes the decoder's
// table builder will assign, and width tables written the way the decoder
// reads them back.
#pragma once

#include <cstdint>

#include "archive/ace_bit_stream.h"
#include "archive/ace_format.h"
#include "archive/ace_huffman.h"

struct AceCode {
  int highest = 0;  // the N sent: the last symbol with a width (0 when none)
  uint8_t widths[kAceMaxSymbols] = {};
  uint16_t codes[kAceMaxSymbols] = {};
};

// Optimal widths of at most `maxWidth` bits for freq[0..count-1]. A single
// used symbol gets width 1 (the decoder reads it with one bit whatever is
// sent); no used symbol leaves every width 0.
void LimitedWidths(const uint32_t* freq, int count, int maxWidth, uint8_t* widths);

// Reads each symbol's code off the decoder's own table for these widths, so
// the codes agree with BuildDecodeTable's order among equal widths. False
// when the table builder refuses the widths or changes one of them.
bool AssignCodes(int bits, int highest, const uint8_t* widths, uint16_t* codes);

// Widths and codes for `freq` over symbols 0..highestSymbol.
bool MakeAceCode(const uint32_t* freq, int highestSymbol, AceCode* code);

// What WriteCodeWidths would send for the code: its bits, and the base W,
// pre-code size P and pre-code widths it picks (all 0 for a code without
// symbols). False when the widths cannot be sent.
struct AceWidthsCost {
  uint64_t bits = 0;
  int base = 0, p = 0;
  uint8_t preWidths[kAcePreCodeSymbols] = {};
};
bool CodeWidthsCost(const AceCode& code, AceWidthsCost* cost);

// Writes code->widths[0..code->highest] in the decoder's scheme: N, base W,
// pre-code size P, pre-code widths, then modulo-P differences with escape
// runs of 4..19 repeats. Picks the W and P that cost the fewest bits.
bool WriteCodeWidths(AceBitWriter* out, const AceCode& code);
