// acepack: creates, lists, tests and extracts ACE archives. Run
// "acepack --help" for its command line.
#include <getopt.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "files/mapped_file.h"
#include "files/windows_names.h"
#include "payload/entry_routing.h"
#include "platform/exit_codes.h"
#include "platform/host_names.h"
#include "platform/option_error.h"
#include "platform/output_file.h"
#include "platform/std_streams.h"
#include "tools/ordered_jobs.h"
#include "tools/terminal_progress.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostThreads = 64;
// What extract's decoded entries may hold while they wait to be written.
constexpr size_t kExtractPendingBytes = size_t{16} << 20;

const char kSynopsis[] =
    "usage: acepack create [--level N] [--threads N] [--no-solid] [--store] [--any-names] ARCHIVE DIR\n"
    "       acepack list ARCHIVE\n"
    "       acepack test [--any-names] ARCHIVE\n"
    "       acepack extract ARCHIVE DEST\n";

static_assert(kAceLevelDefault == 7, "the help names the default level");
const char kHelp[] =
    "\n"
    "  create    archive every file and folder below DIR (solid LZ77 by default)\n"
    "            --level N   1 (fastest) to 9 (smallest); default 7\n"
    "            --no-solid  every entry compressed on its own\n"
    "            --store     no compression\n"
    "            --any-names also names Windows cannot hold (see below)\n"
    "  list      one line per entry: method, packed and unpacked size, flags, name\n"
    "  test      decode every entry and check its CRC and its name (--any-names: the CRC only)\n"
    "  extract   unpack into DEST (names that would leave DEST are refused, and on\n"
    "            Windows names it cannot hold)\n"
    "\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "\n"
    "create and test refuse names Windows cannot hold: device names (CON, NUL, AUX.txt,\n"
    "COM1.dat, ...), control characters and < > : \" | ? *, a part ending in a dot or a\n"
    "space, and names that differ only in letter case.\n"
    "Names are stored in Windows-1252, the code page the window program reads them in:\n"
    "create refuses names that are not UTF-8, hold a character outside that code page\n"
    "or hold a backslash (--any-names or not); list and extract show and write them in UTF-8.\n"
    "create and extract show their progress when standard error is a terminal.\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

const ToolText kTool = {"acepack", kSynopsis, kHelp};

// Mapped rather than read: the walk reads each byte once, in order.
bool LoadArchive(const char* path, MappedFile* bytes) {
  switch (bytes->Open(path, 0xFFFFFFFFu)) {
    case ReadStatus::kRead:
      return true;
    case ReadStatus::kCannotOpen:
      std::fprintf(stderr, "acepack: cannot open %s: %s\n", path, std::strerror(errno));
      return false;
    case ReadStatus::kReadError:
      std::fprintf(stderr, "acepack: cannot read %s: %s\n", path, std::strerror(errno));
      return false;
    case ReadStatus::kTooLarge:
      std::fprintf(stderr, "acepack: %s: larger than an archive can be (4 GiB)\n", path);
      return false;
  }
  return false;
}

int Create(const char* archive, const char* folder, const AceCreateOptions& options) {
  TerminalProgress progress("acepack", "archiving");
  std::string error;
  std::vector<std::string> skipped;
  const bool ok = CreateAceArchive(folder, archive, options, &skipped, &error,
                                   [&](uint64_t done, uint64_t total, uint32_t n) { progress.Update(done, total, n); });
  // Ends the progress line before any message is printed. Skipped items are then reported even on
  // success and do not change the exit status.
  progress.Finish();
  for (const std::string& note : skipped) std::fprintf(stderr, "acepack: skipped %s\n", note.c_str());
  if (!ok) {
    std::fprintf(stderr, "acepack: %s\n", error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

// Runs the walk and prints the archive-level problem, if any. With a
// progress line, the share of the archive's bytes walked so far is shown.
// `finishVisits`, when given, runs after the last visit and before the end
// is shown: what the visitor left to do is done by then.
int Walk(const char* archive, AceWalkDecode decode, const AceWalkVisitor& visit, TerminalProgress* progress = nullptr,
         const std::function<void()>& finishVisits = nullptr) {
  MappedFile bytes;
  if (!LoadArchive(archive, &bytes)) return kExitFailed;
  uint64_t walked = 0;
  uint32_t entries = 0;
  const auto visitAndCount = [&](const AceWalkEntry& e, const AceEntryBytes& data, const std::string& problem) {
    visit(e, data, problem);
    // A file header takes 35 bytes and the name before the packed bytes.
    walked += 35 + e.name.size() + e.packedSize;
    if (progress) progress->Update(walked, bytes.size(), ++entries);
  };
  std::string error;
  const bool ok = WalkAceArchive(bytes.data(), static_cast<uint32_t>(bytes.size()), decode, visitAndCount, &error);
  if (finishVisits) finishVisits();
  if (progress && ok) progress->Update(bytes.size(), bytes.size(), entries);
  if (progress) progress->Finish();
  if (!error.empty()) std::fprintf(stderr, "acepack: %s: %s\n", archive, error.c_str());
  return ok ? kExitOk : kExitFailed;
}

int List(const char* archive) {
  return Walk(archive, AceWalkDecode::kNone,
              [](const AceWalkEntry& e, const AceEntryBytes&, const std::string& problem) {
                const char* method = e.method == 0 ? "stored" : e.method == 1 ? "lz77" : "other";
                const std::string name = platform::ShownName(e.name);
                std::printf("%-6s %10" PRIu32 " %10" PRIu32 " 0x%04X %s\n", method, e.packedSize, e.unpackedSize,
                            e.flags, name.c_str());
                if (!problem.empty()) std::fprintf(stderr, "acepack: %s: %s\n", name.c_str(), problem.c_str());
              });
}

// Why Windows could not hold the entry's name as it stands, or "".
std::string UnportableName(const AceWalkEntry& e, CaseTwins* twins) {
  if (const char* fault = WindowsNameFault(e.name)) return fault;
  if (const std::string* earlier = twins->Note(e.name, e.IsFolder()))
    return std::string(kCaseTwinFault) + " (" + CaseTwinNote(platform::ShownName(*earlier)) + ")";
  return "";
}

int Test(const char* archive, bool anyNames) {
  int failed = 0, entries = 0;
  CaseTwins twins;
  const int status =
      // Each entry's CRC is taken as it is decoded; no entry is held whole.
      Walk(archive, AceWalkDecode::kCheck,
           [&](const AceWalkEntry& e, const AceEntryBytes&, const std::string& problem) {
             ++entries;
             // A name that leaves the folder is extract's to refuse, as before.
             const std::string name = anyNames || !IsSafeRelativePath(e.name) ? "" : UnportableName(e, &twins);
             if (problem.empty() && name.empty()) return;
             ++failed;
             const std::string shown = platform::ShownName(e.name);
             if (!problem.empty()) std::fprintf(stderr, "acepack: %s: %s\n", shown.c_str(), problem.c_str());
             if (!name.empty()) std::fprintf(stderr, "acepack: %s: %s\n", shown.c_str(), name.c_str());
           });
  if (status == kExitOk && failed == 0) {
    std::printf("%d entries OK\n", entries);
    return kExitOk;
  }
  if (failed > 0) std::fprintf(stderr, "acepack: %s: %d of %d entries failed\n", archive, failed, entries);
  return kExitFailed;
}

// The folders below DEST that this extraction made or found to be real
// folders, as relative paths: a path through them needs no second look, so
// an entry costs one look at its own name instead of one per folder.
using CheckedFolders = std::set<fs::path>;

// No existing part of the path below `dest` may be a link: writing through
// one could land outside.
bool PassesNoLink(const fs::path& dest, const fs::path& relative, const CheckedFolders& checked) {
  fs::path at = dest;
  fs::path below;
  std::error_code ec;
  for (const fs::path& part : relative) {
    at /= part;
    below /= part;
    if (checked.count(below)) continue;
    if (fs::is_symlink(fs::symlink_status(at, ec))) return false;
  }
  return true;
}

// Notes `folder` (relative to DEST) and every folder above it as checked.
void MarkChecked(fs::path folder, CheckedFolders* checked) {
  for (; !folder.empty() && checked->insert(folder).second; folder = folder.parent_path()) {
  }
}

// Empty when the entry was written, otherwise why not. Its folder is made
// unless it was checked already.
std::string WriteEntry(const fs::path& target, bool folderChecked, const std::vector<unsigned char>& data) {
  std::error_code ec;
  if (!folderChecked) fs::create_directories(target.parent_path(), ec);
  if (ec) return "cannot create " + target.parent_path().string() + ": " + ec.message();
  std::string why;
  return WriteOutputFile(target.string(), data.data(), data.size(), &why) ? "" : why;
}

std::string MakeFolder(const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return "cannot create " + target.string() + ": " + ec.message();
  // Tested apart from ec, so a file in the folder's place is caught even where create_directories
  // reports no error.
  if (!fs::is_directory(target, ec)) return "cannot create " + target.string() + ": a file of that name is there";
  return "";
}

int Extract(const char* archive, const char* destination) {
  const fs::path dest(destination);
  const std::string destProblem = MakeFolder(dest);
  if (!destProblem.empty()) {
    std::fprintf(stderr, "acepack: %s\n", destProblem.c_str());
    return kExitFailed;
  }
  bool failed = false;
  CheckedFolders checked;
#ifdef _WIN32
  CaseTwins twins;
#endif
  TerminalProgress progress("acepack", "extracting");
  const auto writeNow = [&](const AceWalkEntry& e, const std::vector<unsigned char>& data, const std::string& problem) {
    const std::string shown = platform::ShownName(e.name);
    if (!IsSafeRelativePath(e.name)) {
      std::fprintf(stderr, "acepack: %s: refused: the name would leave the destination\n", shown.c_str());
      failed = true;
      return;
    }
    if (!problem.empty()) {
      std::fprintf(stderr, "acepack: %s: %s; not written\n", shown.c_str(), problem.c_str());
      return;
    }
#ifdef _WIN32
    // Linux holds such names as they are; here a device name would reach the
    // device and a twin would overwrite its sibling.
    const std::string unportable = UnportableName(e, &twins);
    if (!unportable.empty()) {
      std::fprintf(stderr, "acepack: %s: refused: %s\n", shown.c_str(), unportable.c_str());
      failed = true;
      return;
    }
#endif
    // The stored name is Windows-1252; a file here takes the host's form of it.
    std::string native;
    if (!platform::HostNameFromStored(e.name, &native)) {
      std::fprintf(stderr, "acepack: %s: refused: %s\n", shown.c_str(), WindowsNameFault(e.name));
      failed = true;
      return;
    }
    for (char& c : native)
      if (c == '\\') c = '/';
    const fs::path relative = fs::path(native).lexically_normal();
    if (!PassesNoLink(dest, relative, checked)) {
      std::fprintf(stderr, "acepack: %s: refused: the path passes through a link\n", shown.c_str());
      failed = true;
      return;
    }
    const fs::path target = dest / relative;
    const fs::path folder = e.IsFolder() ? relative : relative.parent_path();
    const std::string why =
        e.IsFolder() ? MakeFolder(target) : WriteEntry(target, folder.empty() || checked.count(folder), data);
    if (!why.empty()) {
      std::fprintf(stderr, "acepack: %s: %s\n", shown.c_str(), why.c_str());
      failed = true;
      return;
    }
    MarkChecked(folder, &checked);
  };
  // Each entry is written (or refused) on a thread of its own while the next
  // ones decode: in order, so that it finds the folders the ones before it
  // made and its messages come where they did.
  OrderedJobs writes(kExtractPendingBytes);
  const auto write = [&](const AceWalkEntry& e, const AceEntryBytes& data, const std::string& problem) {
    const auto bytes = std::make_shared<const std::vector<unsigned char>>(data.begin(), data.end());
    writes.Add(bytes->size(), [&writeNow, e, bytes, problem] { writeNow(e, *bytes, problem); });
  };
  const int status = Walk(archive, AceWalkDecode::kHold, write, &progress, [&] { writes.Finish(); });
  return status != kExitOk || failed ? kExitFailed : kExitOk;
}

const option kCreateOptions[] = {
    {"no-solid", no_argument, nullptr, 's'},    {"store", no_argument, nullptr, 't'},
    {"level", required_argument, nullptr, 'l'}, {"threads", required_argument, nullptr, 'j'},
    {"any-names", no_argument, nullptr, 'n'},   {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
};
const option kTestOptions[] = {
    {"any-names", no_argument, nullptr, 'n'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Used for all commands but create, so "list --level 3" fails as an unknown option.
const option kPlainOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

struct CommandLine {
  std::string command;
  AceCreateOptions create;
  // Pointers into argv, not copies, so they are valid as long as argv is.
  std::vector<const char*> operands;
  bool help = false, version = false;
};

// getopt_long over the words after the command (the command stands in for
// the program name), so options may come anywhere and "--" ends them.
bool ParseCommandLine(int argc, char** argv, CommandLine* line) {
  int first = 1;
  if (argc > 1 && argv[1][0] != '-') {
    line->command = argv[1];
    first = 2;
  }
  const option* options = line->command == "create" ? kCreateOptions
                          : line->command == "test" ? kTestOptions
                                                    : kPlainOptions;
  opterr = 0;
  optind = 0;  // zero makes getopt forget any earlier parse
  int code;
  while ((code = getopt_long(argc - first + 1, argv + first - 1, ":hV", options, nullptr)) != -1) {
    switch (code) {
      case 's':
        line->create.solid = false;
        break;
      case 't':
        line->create.store = true;
        break;
      case 'n':
        line->create.anyNames = true;
        break;
      case 'l': {
        // One digit: the levels are few, and a typo should not pass for one.
        const char* text = optarg;
        if (text[0] < '0' + kAceLevelFastest || text[0] > '0' + kAceLevelBest || text[1] != 0) {
          std::fprintf(stderr, "acepack: --level takes %d to %d, not '%s'\n", kAceLevelFastest, kAceLevelBest, text);
          return false;
        }
        line->create.encoder = AceEncoderSettings::ForLevel(text[0] - '0');
        break;
      }
      case 'j': {
        char* rest = nullptr;
        const long n = std::strtol(optarg, &rest, 10);
        if (rest == optarg || *rest != 0 || n < 1 || n > kMostThreads) {
          std::fprintf(stderr, "acepack: --threads takes 1 to %d, not '%s'\n", kMostThreads, optarg);
          return false;
        }
        line->create.threads = static_cast<int>(n);
        break;
      }
      case 'h':
        line->help = true;
        return true;
      case 'V':
        line->version = true;
        return true;
      default: {
        ReportOptionError("acepack", code, argv + first - 1, stderr);
        return false;
      }
    }
  }
  for (int i = first - 1 + optind; i < argc; ++i) line->operands.push_back(argv[i]);
  return true;
}

int Run(int argc, char** argv) {
  CommandLine line;
  if (!ParseCommandLine(argc, argv, &line)) return UsageError(kTool, nullptr, stderr);
  if (line.help || line.version) return FinishWithCommonOption(kTool, line.help ? 'h' : 'V', argv, stdout, stderr);
  const std::vector<const char*>& args = line.operands;
  const std::string& command = line.command;
  if (command.empty()) return UsageError(kTool, "no command given", stderr);
  const size_t wanted = command == "create" || command == "extract" ? 2
                        : command == "list" || command == "test"    ? 1
                                                                    : 0;
  if (wanted == 0) return UsageError(kTool, ("unknown command " + command).c_str(), stderr);
  if (args.size() != wanted) {
    const std::string why = command + " takes " + std::to_string(wanted) + " operand" + (wanted == 1 ? "" : "s") +
                            ", not " + std::to_string(args.size());
    return UsageError(kTool, why.c_str(), stderr);
  }
  if (command == "create") return Create(args[0], args[1], line.create);
  if (command == "list") return List(args[0]);
  if (command == "test") return Test(args[0], line.create.anyNames);
  return Extract(args[0], args[1]);
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  return FinishStandardOutput("acepack", Run(argc, argv));
}
