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
// Random bytes in which earlier stretches recur, from close by and from up
// to a whole window back, and past each window's worth the bytes either side
// of its end (in an entry that starts the decoder's window, a copy across
// its wrap). Cheap to archive: bytes that look random are searched lightly.
Bytes RandomWithCopies(size_t size, uint32_t seed);
// 24-byte records with a counter and repeating fields: the record size and
// its multiples recur as distances all the time.
Bytes Records(size_t count);

}  // namespace archiver_samples
