// acepack: creates, lists, tests and extracts ACE archives.
//   acepack create [--level 1..9] [--no-solid] [--store] ARCHIVE DIR
//   acepack list ARCHIVE
//   acepack test ARCHIVE
//   acepack extract ARCHIVE DEST
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "tools/acepack_names.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: acepack create [--level 1..9] [--no-solid] [--store] ARCHIVE DIR\n"
               "       acepack list ARCHIVE\n"
               "       acepack test ARCHIVE\n"
               "       acepack extract ARCHIVE DEST\n");
  return 2;
}

bool LoadArchive(const char* path, std::vector<unsigned char>* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "acepack: cannot open %s\n", path);
    return false;
  }
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0 || bytes->size() > 0xFFFFFFFFu;
  std::fclose(file);
  if (failed) std::fprintf(stderr, "acepack: cannot read %s\n", path);
  return !failed;
}

// A level is one digit, 1 to 9.
bool ParseLevel(const char* text, int* level) {
  if (text[0] < '0' + kAceLevelFastest || text[0] > '0' + kAceLevelBest || text[1] != 0) return false;
  *level = text[0] - '0';
  return true;
}

int Create(int argc, char** argv) {
  AceCreateOptions options;
  int level = kAceLevelDefault;
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--no-solid") == 0)
      options.solid = false;
    else if (std::strcmp(argv[i], "--store") == 0)
      options.store = true;
    else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc && ParseLevel(argv[i + 1], &level))
      ++i;
    else
      return Usage();
  }
  if (argc - i != 2) return Usage();
  options.encoder = AceEncoderSettings::ForLevel(level);
  std::string error;
  if (!CreateAceArchive(argv[i + 1], argv[i], options, &error)) {
    std::fprintf(stderr, "acepack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Runs the walk and prints the archive-level problem, if any.
int Walk(const char* archive, bool decode, const AceWalkVisitor& visit) {
  std::vector<unsigned char> bytes;
  if (!LoadArchive(archive, &bytes)) return 1;
  std::string error;
  const bool ok = WalkAceArchive(bytes.data(), static_cast<uint32_t>(bytes.size()), decode, visit, &error);
  if (!error.empty()) std::fprintf(stderr, "acepack: %s: %s\n", archive, error.c_str());
  return ok ? 0 : 1;
}

int List(const char* archive) {
  return Walk(archive, false, [](const AceWalkEntry& e, const std::vector<unsigned char>&, const std::string&) {
    const char* method = e.method == 0 ? "stored" : e.method == 1 ? "lz77" : "other";
    std::printf("%-6s %10" PRIu32 " %10" PRIu32 " 0x%04X %s\n", method, e.packedSize, e.unpackedSize, e.flags,
                e.name.c_str());
  });
}

int Test(const char* archive) {
  int failed = 0, entries = 0;
  const int status =
      Walk(archive, true, [&](const AceWalkEntry& e, const std::vector<unsigned char>&, const std::string& problem) {
        ++entries;
        if (problem.empty()) return;
        ++failed;
        std::fprintf(stderr, "acepack: %s: %s\n", e.name.c_str(), problem.c_str());
      });
  if (status == 0)
    std::printf("%d entries OK\n", entries);
  else
    std::fprintf(stderr, "acepack: %s: %d of %d entries failed\n", archive, failed, entries);
  return status;
}

// No existing part of the path below `dest` may be a link: writing through
// one could land outside.
bool PassesNoLink(const fs::path& dest, const fs::path& relative) {
  fs::path at = dest;
  std::error_code ec;
  for (const fs::path& part : relative) {
    at /= part;
    if (fs::is_symlink(fs::symlink_status(at, ec))) return false;
  }
  return true;
}

bool WriteEntry(const fs::path& target, const std::vector<unsigned char>& data) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  std::FILE* file = std::fopen(target.string().c_str(), "wb");
  if (!file) return false;
  const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && written;
}

int Extract(const char* archive, const char* destination) {
  const fs::path dest(destination);
  std::error_code ec;
  fs::create_directories(dest, ec);
  if (!fs::is_directory(dest, ec)) {
    std::fprintf(stderr, "acepack: cannot create %s\n", destination);
    return 1;
  }
  bool failed = false;
  const int status = Walk(
      archive, true, [&](const AceWalkEntry& e, const std::vector<unsigned char>& data, const std::string& problem) {
        if (!IsSafeEntryName(e.name)) {
          std::fprintf(stderr, "acepack: %s: refused: the name would leave the destination\n", e.name.c_str());
          failed = true;
          return;
        }
        if (!problem.empty()) {
          std::fprintf(stderr, "acepack: %s: %s; not written\n", e.name.c_str(), problem.c_str());
          return;
        }
        std::string native = e.name;
        for (char& c : native)
          if (c == '\\') c = '/';
        const fs::path relative = fs::path(native).lexically_normal();
        if (!PassesNoLink(dest, relative)) {
          std::fprintf(stderr, "acepack: %s: refused: the path passes through a link\n", e.name.c_str());
          failed = true;
          return;
        }
        const fs::path target = dest / relative;
        std::error_code dirError;
        const bool ok = e.IsFolder() ? (fs::create_directories(target, dirError), fs::is_directory(target, dirError))
                                     : WriteEntry(target, data);
        if (!ok) {
          std::fprintf(stderr, "acepack: %s: cannot write %s\n", e.name.c_str(), target.string().c_str());
          failed = true;
        }
      });
  return status != 0 || failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "create") return Create(argc, argv);
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "test" && argc == 3) return Test(argv[2]);
  if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
  return Usage();
}
