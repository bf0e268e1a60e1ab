/*
 * Takes a command line to an exit code in one pass: the options settle a mode, the whole file is
 * read into memory, a PackReader goes over those bytes, and the mode decides what is printed or
 * written. Failures are reported on err and end the run at once, so later steps can build on
 * earlier ones. Extract depends on this most, since it is handed its reader only after Check has
 * accepted the pack.
 */
#include "tools/pakls_cli.h"

#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/read_file.h"
#include "pack/pack_reader.h"
#include "platform/exit_codes.h"
#include "platform/output_file.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDone = kExitOk;
constexpr int kBadPack = kExitFailed;
constexpr int kUsage = kExitUsage;

const char kSynopsis[] =
    "usage: pakls PACK\n"
    "       pakls --check PACK\n"
    "       pakls --extract PACK DIR\n";

const char kHelp[] =
    "\n"
    "Lists the records of a game pack file, checks its whole structure, or\n"
    "unpacks its entries into DIR (only a pack that passes the check).\n"
    "\n"
    "  -c, --check    validate the pack; nothing is written\n"
    "  -x, --extract  write every entry into DIR under its record name\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 done, 1 a bad pack or a failed write, 2 bad command line.\n";

const ToolText kTool = {"pakls", kSynopsis, kHelp};

const option kOptions[] = {
    {"check", no_argument, nullptr, 'c'},
    {"extract", no_argument, nullptr, 'x'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Reads the whole file; a pack is at most 4 GiB by its 32-bit offsets.
bool ReadPack(const char* path, std::vector<unsigned char>* bytes, std::FILE* err) {
  switch (ReadWholeFile(path, bytes, UINT32_MAX)) {
    case ReadStatus::kRead:
      return true;
    case ReadStatus::kCannotOpen:
      std::fprintf(err, "pakls: %s: cannot open: %s\n", path, std::strerror(errno));
      return false;
    case ReadStatus::kTooLarge:
      std::fprintf(err, "pakls: %s: larger than a pack can be (4 GiB)\n", path);
      return false;
    case ReadStatus::kReadError:
      std::fprintf(err, "pakls: %s: read error: %s\n", path, std::strerror(errno));
      return false;
  }
  return false;
}

int ListPack(const char* path, PackReader& reader, std::FILE* out) {
  std::fprintf(out, "%10s %10s %10s  %-6s  %s\n", "offset", "stored", "unpacked", "method", "name");
  // The sums are 64-bit because the sizes of many entries can together pass what 32 bits hold.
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

// A short count returns false, which ends ReadContent's caller with an error; context must be an
// open FILE.
bool WriteToFile(void* context, const unsigned char* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

// Only a pack that passes the whole check is extracted, and only when every
// name is safe, so nothing is half-written from a bad pack.
int Extract(const char* path, PackReader& reader, const char* folder, std::FILE* out, std::FILE* err) {
  const std::vector<PackEntryInfo>& entries = reader.Entries();
  // All names are looked at before the folder is made, so a refusal at the last record still
  // leaves the disk untouched. The message counts records from 1.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsSafeFileName(entries[i])) {
      char name[1024];
      PrintableName(entries[i], name, sizeof name);
      std::fprintf(err, "pakls: %s: record %u \"%s\": refused, the name would not stay inside %s\n", path,
                   static_cast<unsigned>(i + 1), name, folder);
      return kBadPack;
    }
  }
  std::error_code made;
  // A folder that already exists is no error here, so extracting into it goes ahead.
  fs::create_directories(folder, made);
  if (made) {
    std::fprintf(err, "pakls: %s: cannot create: %s\n", folder, made.message().c_str());
    return kBadPack;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string target = (fs::path(folder) / entries[i].name).string();
    OutputFile file;
    std::string why;
    if (!file.Open(target, &why)) {
      std::fprintf(err, "pakls: %s\n", why.c_str());
      return kBadPack;
    }
    // Library calls do not reset errno on success, so a leftover value would be reported as the
    // cause in place of the reader's own fault.
    errno = 0;
    if (!reader.ReadContent(i, WriteToFile, file.file())) {
      // A failed fwrite leaves its reason in errno; otherwise the pack's data was at fault.
      const int cause = errno;
      std::fprintf(err, "pakls: %s: write failed: %s\n", target.c_str(), cause ? std::strerror(cause) : reader.Fault());
      return kBadPack;
    }
    // Each entry is committed before the next is opened. When a later one fails, this function
    // returns without removing those already committed.
    if (!file.Commit(&why)) {
      std::fprintf(err, "pakls: %s\n", why.c_str());
      return kBadPack;
    }
  }
  std::fprintf(out, "%s: %u entries extracted into %s\n", path, static_cast<unsigned>(entries.size()), folder);
  return kDone;
}
}  // namespace

int PaklsMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  // getopt_long reorders the pointers (never the texts), so it gets a copy.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  // Like main's own argv, the array ends in a null pointer that argc does not count.
  args.push_back(nullptr);
  enum class Mode { kList, kCheck, kExtract } mode = Mode::kList;
  opterr = 0;
  optind = 0;  // zero makes getopt forget any earlier parse
  int code;
  // The leading ':' makes a missing option argument come back as ':' instead of '?'. With opterr
  // at 0, getopt prints nothing itself.
  while ((code = getopt_long(argc, args.data(), ":cxhV", kOptions, nullptr)) != -1) {
    switch (code) {
      case 'c':
      case 'x': {
        const Mode chosen = code == 'c' ? Mode::kCheck : Mode::kExtract;
        // Repeating the same option is accepted: "-c -c" still checks, while "-c -x" is refused.
        if (mode != Mode::kList && mode != chosen)
          return UsageError(kTool, "--check and --extract exclude each other", err);
        mode = chosen;
        break;
      }
      default:
        // Help, version or a refused option ends the parse here, whatever follows it on the line.
        return FinishWithCommonOption(kTool, code, args.data(), out, err);
    }
  }
  // By now getopt has moved the operands behind the options: "pakls PACK --check" has argc 3 and
  // optind 2, which leaves one operand.
  const int operands = argc - optind;
  const int wanted = mode == Mode::kExtract ? 2 : 1;
  if (operands != wanted) {
    const std::string why =
        std::string(mode == Mode::kExtract ? "--extract takes PACK and DIR" : "list and --check take one PACK") + " (" +
        std::to_string(operands) + " given)";
    return UsageError(kTool, why.c_str(), err);
  }
  const char* path = args[optind];
  const char* folder = mode == Mode::kExtract ? args[optind + 1] : nullptr;

  std::vector<unsigned char> bytes;
  if (!ReadPack(path, &bytes, err)) return kBadPack;
  // The reader gets a pointer into bytes, which is declared first and therefore destroyed after
  // it.
  PackReader reader(bytes.data(), bytes.size());
  // Listing needs only Load to succeed; the other two modes require Check.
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
  // Each mode returns inside the switch, so this only gives the function a value on every path.
  return kUsage;
}
