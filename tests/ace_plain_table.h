// The canonical-code table of ACE's LZ77 method built the plain way, step by
// step as the format gives it: the quicksort of code widths one comparison
// and one swap at a time, then the table filled from the shortest code up.
// The second decoder and the sort test check the real builder against it.
#pragma once

#include <cstdint>

namespace ace_plain {

// Sorts widths[left..right] into descending order, moving symbols along.
void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right);

// Fills the first 2^bits entries of `table` for symbols 0..highest; false
// when a code does not fit. Entries past the codes keep what they held.
bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table);

}  // namespace ace_plain
