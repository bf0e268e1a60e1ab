// Lists the embedded payload's entries with where each one would go.
#pragma once

#include <cstdint>

// Prints one line per entry ("disk", "pack", "drop" or "unsafe", then the
// name, and for an unsafe one why the install refuses it) and the totals;
// false when the payload cannot be read.
bool ListPayload(const unsigned char* data, uint32_t size);
