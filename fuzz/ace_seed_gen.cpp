// Writes a few small archives into the folder given on the command line, as
// the seed corpus of the archive fuzz targets, and the inputs they found.
#include <cstdio>
#include <string>

#include "ace_fixture.h"
#include "ace_found_inputs.h"

using namespace ace_fixture;

namespace {

void Save(const std::string& folder, const char* name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Main pairs this stream with the text it stands for: twelve A, three B, then A and B. In each
// PutWidths call the fourth argument equals the highest symbol listed, so a new symbol above it
// means raising that too.
std::string LiteralsAndRun() {
  BitWriter w;
  PutWidths(w, {{'A', 1}, {260, 2}, {'B', 3}}, 0, 260, 282);
  PutWidths(w, {{8, 2}}, 0, 8, 255);
  w.Put(7, 15);
  w.PutBits(
      "0"
      "100"
      "0"
      "110"
      "10"
      "0110");
  return w.Bytes();
}

std::string RecentDistances() {
  BitWriter w;
  PutWidths(w, {{257, 1}, {263, 2}, {256, 3}}, 0, 263, 282);
  PutWidths(w, {{0, 1}, {3, 2}}, 0, 3, 255);
  w.Put(3, 15);
  w.PutBits(
      "10"
      "01"
      "0"
      "0"
      "10"
      "110"
      "0");
  return w.Bytes();
}

}  // namespace

// The folder must exist already, since Save creates files but no folders.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const std::string text = "seed text, seed text, seed text";
  Save(folder, "stored", MainHeader() + Entry(Stored("a\\b.txt", text)) + Entry(Stored("empty", "")));
  Save(folder, "lz77", MainHeader(0x1000) + Entry(Lz77("lz", LiteralsAndRun(), "AAAAAAAAAAAABBBAB")));
  // Two entries share the name "split": the first holds 10 bytes of the 31-byte text and carries
  // flag 0x2000, the second holds the other 21.
  FileEntry split = Stored("split", text.substr(0, 10));
  split.flags |= 0x2000;
  Save(folder, "solid",
       "junk**ACE**" + MainHeader() + Entry(Stored("s", text)) + Entry(split) +
           Entry(Stored("split", text.substr(10))) + Entry(Lz77("r", RecentDistances(), "recent")));
  // Save overwrites, so a found input named "stored", "lz77" or "solid" would replace that seed.
  for (const FoundInput& found : FoundInputs()) Save(folder, found.name, found.bytes);
  return 0;
}
