// Writes a few packs with the real writer as the fuzzer's starting corpus:
//   pack_seed_gen SEED_DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pack/pack_writer.h"

namespace {
void Add(PackWriter& writer, const char* name, const std::string& content) {
  writer.AddEntry(name, reinterpret_cast<const unsigned char*>(content.data()), static_cast<uint32_t>(content.size()));
}
}  // namespace

// Exits with 2 on wrong usage and 1 when a pack cannot be created.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack_seed_gen SEED_DIR\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Makes missing parents too and accepts an existing folder, so the generator can be run again.
  std::filesystem::create_directories(folder);
  // The string returned is a temporary; its c_str() lasts just to the end of the Create call's
  // full expression.
  const auto seed = [&folder](const char* name) { return (folder / name).string(); };
  std::string text;
  // Five 6-byte rows repeat eight times, giving 240 bytes with a period of 30.
  for (int i = 0; i < 40; ++i) text += "row " + std::to_string(i % 5) + "\n";
  PackWriter writer;
  if (!writer.Create(seed("empty.pak").c_str())) return 1;
  if (!writer.Create(seed("two.pak").c_str())) return 1;
  Add(writer, "addon\\a.txt", text);
  Add(writer, "addon\\B.TXT", "0123456789");
  if (!writer.Create(seed("zero.pak").c_str())) return 1;
  Add(writer, "addon\\x\\empty.bin", "");
  Add(writer, "addon\\y\\rows.txt", text + text);
  writer.Finish();
  return 0;
}
