// Writes ACE archives: the main header, one file header per entry and the
// entries' packed bytes, with LZ77 (method 1) or stored (method 0) data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "archive/ace_encoder.h"
#include "platform/output_file.h"

constexpr uint16_t kAceMainFlags = 0x1000;  // with kAceFlagSolid for a solid archive
constexpr uint32_t kAceAttrArchive = 0x20;

struct AceCreateOptions {
  bool solid = true;
  bool store = false;     // every file stored, none encoded
  int threads = 0;        // files encoded at once by CreateAceArchive; 0: AceCreateThreads
  bool anyNames = false;  // CreateAceArchive keeps names Windows cannot hold (WindowsNameFault, case twins)
  AceEncoderSettings encoder = AceEncoderSettings::ForLevel(kAceLevelDefault);
};

// The threads CreateAceArchive encodes on for AceCreateOptions::threads =
// `asked`: that many, or for 0 one per processor the process may use, up to
// kAceMostDefaultThreads.
constexpr int kAceMostDefaultThreads = 8;
int AceCreateThreads(int asked);

// One file header as written; the caller supplies the packed bytes.
struct AceEntryFields {
  std::string name;  // relative, backslashes
  uint16_t flags = 0x0001;
  uint32_t unpackedSize = 0;
  uint32_t attributes = kAceAttrArchive;
  uint32_t dataCrc = 0xFFFFFFFF;
  uint8_t method = 0;
  uint8_t quality = 0;
  uint16_t methodParameter = kAceDictionaryParameter;
};

class AceArchiveWriter {
 public:
  AceArchiveWriter() = default;
  ~AceArchiveWriter();
  AceArchiveWriter(const AceArchiveWriter&) = delete;
  AceArchiveWriter& operator=(const AceArchiveWriter&) = delete;

  // Starts an archive in a file, or in memory; writes the main header. A
  // file is written beside its path and put there by a Close that succeeds;
  // a writer destroyed without one leaves the path as it was.
  bool OpenFile(const std::string& path, const AceCreateOptions& options, std::string* error);
  // For programs that write one small archive after another (the round-trip
  // fuzz target): the next archive with the same settings reuses the encoder
  // and its tables, with only its history reset. Such an archive is exact but
  // not byte for byte the one a new writer makes, so tools leave this off.
  void KeepEncoder(bool keep) { keepEncoder_ = keep; }
  void OpenMemory(std::vector<unsigned char>* memory, const AceCreateOptions& options);

  bool AddFolder(const std::string& name, std::string* error);
  // LZ77 unless the stored bytes are smaller, or `store` (or the archive's
  // store option) is set.
  bool AddFile(const std::string& name, const unsigned char* data, size_t size, bool store, std::string* error);
  // A file whose method-1 bytes were made elsewhere, in archive order (null:
  // stored). Stored anyway when that is smaller.
  bool AddEncodedFile(const std::string& name, const unsigned char* data, size_t size,
                      const std::vector<unsigned char>* packed, std::string* error);
  // Writes a header exactly as given, followed by `packed`.
  bool AddEntry(const AceEntryFields& fields, const unsigned char* packed, size_t packedSize, std::string* error);

  // Ends the archive; a failed one is discarded.
  bool Close(std::string* error);

 private:
  bool Emit(const void* bytes, size_t count, std::string* error);
  void Start(const AceCreateOptions& options);

  AceCreateOptions options_;
  AceEncoder* encoder_ = nullptr;
  bool keepEncoder_ = false;
  OutputFile file_;
  std::vector<unsigned char>* memory_ = nullptr;
  std::vector<unsigned char> packed_;
};

// Told after each entry: the file bytes archived so far, the bytes of all
// files, and the entries written.
using AceCreateProgress = std::function<void(uint64_t done, uint64_t total, uint32_t entries)>;

// Archives every file and folder below `dir` into `out`: depth first, the
// names of each folder in byte order, folders as empty entries. Whatever is
// neither (symbolic links, fifos, sockets, devices) is left out and named in
// `skipped`, with the reason. Unless `anyNames` is set, a tree holding a
// name Windows cannot hold, or two names that differ only in letter case,
// is refused before anything is written, every such name in `error`.
bool CreateAceArchive(const char* dir, const char* out, const AceCreateOptions& options,
                      std::vector<std::string>* skipped, std::string* error,
                      const AceCreateProgress& progress = nullptr);
