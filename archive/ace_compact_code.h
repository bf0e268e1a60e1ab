// Codes for blocks of few steps. Every entry starts with a block header, so
// a small entry pays for both width tables however few steps it has, and
// the tables can cost more than the steps. The widths chosen here weigh the
// table's bits with the steps' bits: a symbol may keep a width it does not
// need, or an unused one get a width, where a run of equal widths makes
// the table cheaper than the code a block of many steps would want.
#pragma once

#include <cstdint>

#include "archive/ace_code_builder.h"

// The code for freq[0..highestSymbol] that costs the fewest bits, its width
// table included, of the optimal-width code and the table-weighed ones
// tried; `bits` receives that cost (steps' code bits and table).
bool MakeCompactAceCode(const uint32_t* freq, int highestSymbol, AceCode* code, uint64_t* bits);
