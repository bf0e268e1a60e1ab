/*
 * Fills byte vectors from std::mt19937 generators with given or fixed seeds; the standard fixes
 * that engine's output, so a test sees identical input on each run.
 */
#include "archiver_samples.h"

#include <random>
#include <string>

namespace archiver_samples {

Bytes Text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ",   "archive ", "window ", "of ",       "a ",      "solid ", "entry ", "decoder ",
                                "bytes ", "and ",     "match ",  "distance ", "length ", "block ", "code ",  "\n"};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % 16];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  // The last word usually runs past size: with size 6 and "archive " drawn first, "archiv" stays.
  out.resize(size);
  return out;
}

Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (unsigned char& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

Bytes Records(size_t count) {
  Bytes out;
  std::mt19937 rng(5);
  for (size_t k = 0; k < count; ++k) {
    // Six 32-bit fields leave no padding, so record k starts at byte 24 * k.
    const uint32_t fields[6] = {static_cast<uint32_t>(k),     0x3F800000u, static_cast<uint32_t>(rng() % 4), 0,
                                static_cast<uint32_t>(k * 3), 0xFFFFFFFFu};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(fields);
    out.insert(out.end(), p, p + sizeof fields);
  }
  return out;
}

}  // namespace archiver_samples
