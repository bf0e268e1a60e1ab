// Pieces shared by the pack writer and inspector tests: entries as the
// extraction driver hands them over, little-endian fields, and contents
// whose zlib size is known.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/pack_writer.h"

namespace pack_fixtures {

// The messages of a writer made with Collect as its sink, oldest first.
inline std::vector<std::string> gMessages;
inline void Collect(const char* message) { gMessages.push_back(message); }

// A file output that stops after gBudget bytes, like a disk filling up.
inline std::size_t gBudget = 0;
inline std::size_t BudgetedOutput(const void* bytes, std::size_t count, std::FILE* file) {
  std::size_t n = count < gBudget ? count : gBudget;
  gBudget -= n;
  return std::fwrite(bytes, 1, n, file);
}

// Adds one entry as the extraction driver hands it over.
inline bool AddContent(PackWriter& writer, const std::string& name, const std::string& content) {
  return writer.AddEntry(name.c_str(), reinterpret_cast<const unsigned char*>(content.data()),
                         static_cast<uint32_t>(content.size()));
}

inline std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

inline uint32_t ReadLe32(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

inline std::string Compress9(const std::string& content) {
  uLongf length = compressBound(static_cast<uLong>(content.size()));
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(content.data()),
            static_cast<uLong>(content.size()), 9);
  out.resize(length);
  return out;
}

// Bytes from a fixed generator, so every search below is repeatable.
inline std::string Noise(std::size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Content of n bytes whose level-9 zlib stream is exactly `target` bytes:
// some noise, then a run of one letter, searched at test time because the
// exact size depends on the zlib build. Empty when none was found.
inline std::string ContentCompressingTo(std::size_t n, std::size_t target) {
  for (uint32_t seed = 1; seed <= 16; ++seed)
    for (std::size_t k = 0; k <= n; ++k) {
      std::string content = Noise(k, seed) + std::string(n - k, 'a');
      if (Compress9(content).size() == target) return content;
    }
  return std::string();
}

}  // namespace pack_fixtures
