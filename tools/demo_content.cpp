/*
 * Makes repeatable file contents and writes them to disk. MakeContent seeds a Random from the
 * name, and the generator for the kind draws from it until it has `size` bytes. The draws share
 * one state, so adding, dropping or reordering one changes the content that follows.
 */
#include "tools/demo_content.h"

#include <filesystem>

#include "platform/output_file.h"

namespace demo {

namespace {

// xorshift64*: small, fast and the same everywhere.
struct Random {
  uint64_t state;
  explicit Random(const std::string& seed) : state(1469598103934665603ull) {
    for (unsigned char c : seed) state = (state ^ c) * 1099511628211ull;
    // Zero would stay zero through the shifts and xors in Next, and each draw would return 0.
    if (state == 0) state = 1;
  }
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

const char* const kWords[] = {"unit",   "scrap",  "armor",   "range",  "speed",  "turret", "pilot",   "sector",
                              "bounty", "relay",  "beacon",  "convoy", "ridge",  "crater", "outpost", "reactor",
                              "cannon", "shield", "mortar",  "sensor", "patrol", "silo",   "hangar",  "signal",
                              "canyon", "factor", "texture", "sound",  "object", "path",   "team",    "wave"};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string Text(Random& random, std::size_t size) {
  std::string out;
  out.reserve(size + 64);
  while (out.size() < size) {
    if (random.Below(9) == 0) out += "[" + std::string(kWords[random.Below(kWordCount)]) + "]\r\n";
    out += kWords[random.Below(kWordCount)];
    out += '_';
    out += kWords[random.Below(kWordCount)];
    out += " = ";
    out += std::to_string(random.Below(5000));
    if (random.Below(3) == 0) out += "." + std::to_string(random.Below(100));
    out += "\r\n";
  }
  // The loop adds whole lines and may overshoot, so the text can end in the middle of a word or
  // number.
  out.resize(size);
  return out;
}

// Records of a few fields that change slowly, like mesh or terrain data.
std::string Binary(Random& random, std::size_t size) {
  std::string out;
  out.reserve(size + 16);
  uint32_t a = random.Below(1000), b = random.Below(1000);
  while (out.size() < size) {
    a += random.Below(7);
    b ^= random.Below(4);
    // A record is 16 bytes, four fields with the low byte first. The third is the record's index:
    // with 32 bytes written it is 2. From record to record `a` grows by 0 to 6 and `b` changes
    // only in its two lowest bits.
    uint32_t fields[4] = {a, b, static_cast<uint32_t>(out.size() / 16), random.Below(16)};
    for (uint32_t field : fields)
      for (int i = 0; i < 4; ++i) out += static_cast<char>((field >> (8 * i)) & 0xff);
  }
  out.resize(size);
  return out;
}

std::string Noise(Random& random, std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    uint64_t value = random.Next();
    // The second condition cuts the last word short: for size 10, the word at i = 8 gives only 2
    // bytes.
    for (std::size_t j = 0; j < 8 && i + j < size; ++j) out[i + j] = static_cast<char>((value >> (8 * j)) & 0xff);
  }
  return out;
}

}  // namespace

std::string MakeContent(Kind kind, const std::string& name, std::size_t size) {
  Random random(name);
  switch (kind) {
    case Kind::kText:
      return Text(random, size);
    case Kind::kBinary:
      return Binary(random, size);
    case Kind::kNoise:
      return Noise(random, size);
  }
  return std::string();
}

bool WriteNativeFile(const std::string& path, const std::string& content, std::string* why) {
  std::error_code ignored;
  std::filesystem::path target(path);
  // An error here is dropped; the result and `why` come from the write below.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
  return WriteOutputFile(path, content.data(), content.size(), why);
}

}  // namespace demo
