// CRC-32 with polynomial 0x04C11DB7, most significant bit first, complemented
// before and after (the CRC-32/BZIP2 parameters when the seed is 0). The name
// hash of pack entries and the installer's payload check.
#pragma once

#include <cstdint>

uint32_t Crc32Msb(const void* data, uint32_t length, uint32_t seed);

// The same over a NUL-terminated text with A-Z lower-cased; a null text
// returns the seed.
uint32_t Crc32MsbLower(const char* text, uint32_t seed);

// The table entry i, for tests that pin it.
uint32_t Crc32MsbTableEntry(int i);
