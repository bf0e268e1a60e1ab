// The canonical-code table builder of the ACE decompressor. The archiver
// derives its codes from this same builder, so that the codes it writes are
// exactly the ones the decoder will read.
#pragma once

#include <cstdint>

#include "archive/ace_format.h"

// Sorts widths[left..right] into descending order, moving symbols along with
// every swap. The order among equal widths decides which symbol gets which
// code, so this particular quicksort is part of the format.
// The caller guarantees 0 <= left < right (asserted).
void SortWidths(uint8_t* widths, uint16_t* symbols, int left, int right);

// Fills the first 2^bits entries of `table` (a direct lookup on the next
// `bits` bits) for symbols 0..highest with the given widths. Codes go in
// order of increasing width, shortest at the lowest indices; among equal
// widths in the reverse of SortWidths' order. When fewer than two symbols
// have a width, the first sorted symbol's width becomes 1 in `widths`.
// Returns false when a width exceeds `bits`; entries past the filled part
// keep what they held.
// The caller guarantees (asserted): 1 <= bits <= kAceTableBits, `table` has
// 2^bits entries, 0 <= highest <= kAceMainHighest and `widths` has highest + 1
// entries. Not checked: the widths themselves; any value is handled (a width
// above `bits` or an over-full code is the false result).
//
// With `lookup` (2^bits entries), a successful build fills it instead with
// what the table would hold, each symbol shifted up by kAceLookupWidthBits
// and its width below it, one lookup that gives both; `table` is then only
// read, for the entries no code reaches; its entries from `held` on are
// taken as 0 and need not exist.
constexpr int kAceLookupWidthBits = 4;
static_assert(kAceTableBits < (1 << kAceLookupWidthBits) && (kAceMainHighest << kAceLookupWidthBits) <= 0xFFFF,
              "a symbol and its width share 16 bits");
bool BuildDecodeTable(int bits, int highest, uint8_t* widths, uint16_t* table, uint16_t* lookup = nullptr,
                      uint32_t held = ~0u);
