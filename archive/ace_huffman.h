// The canonical-code table builder of the ACE decompressor. The archiver
// derives its codes from this same builder, so that the codes it writes are
// exactly the ones the decoder will read.
#pragma once

#include <cstdint>

constexpr int kAceMaxSymbols = 284;  // main alphabet 0..282, plus the end mark

// Sorts widths[left..right] into descending order, moving symbols along with
// every swap. The order among equal widths decides which symbol gets which
// code, so this particular quicksort is part of the format.
void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right);

// Fills the first 2^bits entries of `table` (a direct lookup on the next
// `bits` bits) for symbols 0..highest with the given widths. Codes go in
// order of increasing width, shortest at the lowest indices; among equal
// widths in the reverse of SortWidths' order. When fewer than two symbols
// have a width, the first sorted symbol's width becomes 1 in `widths`.
// Returns false when a width exceeds `bits`; entries past the filled part
// keep what they held.
bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table);
