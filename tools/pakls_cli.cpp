#include "tools/pakls_cli.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pack/pack_reader.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDone = 0;
constexpr int kBadPack = 1;
constexpr int kUsage = 2;

int Usage(std::FILE* err) {
  std::fprintf(err,
               "usage: pakls PACK\n"
               "       pakls --check PACK\n"
               "       pakls --extract PACK DIR\n");
  return kUsage;
}

// Reads the whole file; a pack is at most 4 GiB by its 32-bit offsets.
bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::FILE* err) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(err, "pakls: %s: cannot open: %s\n", path, std::strerror(errno));
    return false;
  }
  unsigned char buffer[65536];
  std::size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes->size() + n > UINT32_MAX) {
      tooLarge = true;
      break;
    }
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (tooLarge) std::fprintf(err, "pakls: %s: larger than a pack can be (4 GiB)\n", path);
  if (readError) std::fprintf(err, "pakls: %s: read error\n", path);
  return !tooLarge && !readError;
}

int ListPack(const char* path, PackReader& reader, std::FILE* out) {
  std::fprintf(out, "%10s %10s %10s  %-6s  %s\n", "offset", "stored", "unpacked", "method", "name");
  uint64_t stored = 0, unpacked = 0;
  for (const PackEntryInfo& e : reader.Entries()) {
    char name[1024];
    PrintableName(e, name, sizeof name);
    std::fprintf(out, "%10u %10u %10u  %-6s  %s\n", e.dataOffset, e.storedSize, e.unpackedSize,
                 e.IsCompressed() ? "zlib" : "stored", name);
    stored += e.storedSize;
    unpacked += e.unpackedSize;
  }
  std::fprintf(out, "%s: %u entries, %llu bytes stored, %llu bytes unpacked, pack %u bytes\n", path,
               static_cast<unsigned>(reader.Entries().size()), static_cast<unsigned long long>(stored),
               static_cast<unsigned long long>(unpacked), reader.FileSize());
  return kDone;
}

bool WriteToFile(void* context, const unsigned char* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

// Only a pack that passes the whole check is extracted, and only when every
// name is safe, so nothing is half-written from a bad pack.
int Extract(const char* path, PackReader& reader, const char* folder, std::FILE* out, std::FILE* err) {
  const std::vector<PackEntryInfo>& entries = reader.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsSafeFileName(entries[i])) {
      char name[1024];
      PrintableName(entries[i], name, sizeof name);
      std::fprintf(err, "pakls: %s: record %u \"%s\": refused, the name would not stay inside %s\n", path,
                   static_cast<unsigned>(i + 1), name, folder);
      return kBadPack;
    }
  }
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string target = (fs::path(folder) / entries[i].name).string();
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file) {
      std::fprintf(err, "pakls: %s: cannot create: %s\n", target.c_str(), std::strerror(errno));
      return kBadPack;
    }
    bool written = reader.ReadContent(i, WriteToFile, file);
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      std::fprintf(err, "pakls: %s: write failed (%s)\n", target.c_str(), written ? "close" : reader.Fault());
      return kBadPack;
    }
  }
  std::fprintf(out, "%s: %u entries extracted into %s\n", path, static_cast<unsigned>(entries.size()), folder);
  return kDone;
}
}  // namespace

int PaklsMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  enum class Mode { kList, kCheck, kExtract } mode = Mode::kList;
  const char* path = nullptr;
  const char* folder = nullptr;
  if (argc == 2 && argv[1][0] != '-') {
    path = argv[1];
  } else if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    mode = Mode::kCheck;
    path = argv[2];
  } else if (argc == 4 && std::strcmp(argv[1], "--extract") == 0) {
    mode = Mode::kExtract;
    path = argv[2];
    folder = argv[3];
  } else {
    return Usage(err);
  }

  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, &bytes, err)) return kBadPack;
  PackReader reader(bytes.data(), bytes.size());
  bool valid = mode == Mode::kList ? reader.Load() : reader.Check();
  if (!valid) {
    std::fprintf(err, "pakls: %s: %s\n", path, reader.Fault());
    return kBadPack;
  }
  switch (mode) {
    case Mode::kList:
      return ListPack(path, reader, out);
    case Mode::kCheck:
      std::fprintf(out, "%s: ok, %u entries\n", path, static_cast<unsigned>(reader.Entries().size()));
      return kDone;
    case Mode::kExtract:
      return Extract(path, reader, folder, out, err);
  }
  return kUsage;
}
