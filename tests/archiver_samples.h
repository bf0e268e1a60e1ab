// Sample inputs for the archiver's tests: word text, random bytes and
// fixed-size records, each the same for the same arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace archiver_samples {

using Bytes = std::vector<unsigned char>;

// Words from a small vocabulary: matches of every length and distance.
Bytes Text(size_t size, uint32_t seed);
// Incompressible bytes.
Bytes Random(size_t size, uint32_t seed);
// 24-byte records with a counter and repeating fields: the record size and
// its multiples recur as distances all the time.
Bytes Records(size_t count);

}  // namespace archiver_samples
