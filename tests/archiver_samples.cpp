#include "archiver_samples.h"

#include <algorithm>
#include <random>
#include <string>

#include "archive/ace_format.h"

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

Bytes RandomWithCopies(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out = Random(std::min<size_t>(size, 4096), seed);
  size_t crossing = kAceWindowSize;  // the next window's end to copy across
  while (out.size() < size) {
    size_t back = 0, length = 0;
    if (out.size() >= crossing + kAceWindowSize / 8) {
      // An eighth of a window on (more than a chunk the decoder is asked
      // for), the bytes either side of a window's end once more: a copy
      // from the decoder's window, across its wrap.
      back = out.size() - (crossing - 1000);
      length = 2000;
      crossing += kAceWindowSize;
    } else if (rng() % 3 == 0) {
      const Bytes fresh = Random(1 + rng() % 256, rng());
      out.insert(out.end(), fresh.begin(), fresh.end());
      continue;
    } else {
      // Close copies and far ones, at least 16 back: closer ones would make
      // periods short enough to stop the bytes looking random.
      const size_t most = std::min<size_t>(out.size(), rng() % 2 ? 4096 : kAceWindowSize);
      back = 16 + rng() % (most - 15);
      length = 8 + rng() % 400;
    }
    for (size_t k = 0; k < length; ++k) {
      const unsigned char b = out[out.size() - back];
      out.push_back(b);
    }
  }
  out.resize(size);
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
