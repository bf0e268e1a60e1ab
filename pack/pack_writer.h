// Writes the game's pack file format ("DOCP", version 2): a 56-byte header,
// the entries' bytes (zlib-compressed when that saves a quarter), the file
// table, and an empty string section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "pack/list.h"
#include "pack/tree.h"

typedef void (*MessageSink)(const char* message);

// The layout constants the game relies on; the reader checks against them.
constexpr uint32_t kPackHeaderSize = 56;
constexpr uint32_t kPackVersion = 2;
constexpr char kPackMagic[4] = {'D', 'O', 'C', 'P'};
// reserved, length byte, dataOffset, storedSize, unpackedSize: the name follows the length byte.
constexpr uint32_t kPackRecordFixedSize = 17;

struct PackHeader {
  char magic[4];
  uint32_t version;
  uint32_t stringCount;
  uint32_t stringSectionOffset;
  uint32_t fileCount;
  uint32_t fileTableOffset;
  unsigned char reserved[32];
};

struct PackFileRecord {
  uint32_t reserved;
  char name[256];
  uint32_t dataOffset;
  uint32_t storedSize;
  uint32_t unpackedSize;
};

// The writer's fatal error; what() is "Unable to continue".
class PackFatalError : public std::runtime_error {
 public:
  PackFatalError() : std::runtime_error("Unable to continue") {}
};

// Writes `count` bytes to `file` and gives the number written, as fwrite does.
typedef std::size_t (*PackFileOutput)(const void* bytes, std::size_t count, std::FILE* file);

class PackWriter {
 public:
  explicit PackWriter(MessageSink sink = nullptr);
  ~PackWriter();
  PackWriter(const PackWriter&) = delete;
  PackWriter& operator=(const PackWriter&) = delete;

  // Creates the pack at `path`. The pack never stores an entry of its own
  // name: `entryName` gives that name when the file is written under another
  // one first (null: the name of `path`).
  bool Create(const char* path, const char* entryName = nullptr);
  // Stores one entry under the base name of `name` (the relative path it
  // came from), lower-cased. False when the pack is not open, or the name is
  // its own or reserved or already stored.
  bool AddEntry(const char* name, const unsigned char* data, uint32_t length);
  void Finish();

  bool IsOpen() const { return state == 1; }

  // Test seam: replaces the file output (null restores fwrite), so a test can
  // make a write fall short.
  void SetFileOutput(PackFileOutput output);

  uint32_t state;

 private:
  void WriteBytes(const void* bytes, uint32_t count);
  void WriteUint32(uint32_t value);
  void WriteShortString(const char* text);
  void WriteHeader();
  void WriteFileTable();
  void WriteStringSection();
  void Log(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  [[noreturn]] void Fail();
  void CloseFile();

  uint32_t ownNameHash;
  std::FILE* file;
  PackHeader header;
  MessageSink sink;
  uint32_t bytesWritten;
  List<PackFileRecord> records;
  Tree nameHashes;

  PackFileOutput output;
  // Set by the fatal error: the pack on disk is incomplete and must stay so
  // (its provisional header tells the game it is not a finished pack).
  bool failed;
};

// Whether a pack named `packName` stores an entry of this name at all: not
// one of the pack's own name or of the reserved name, whatever their case.
// (A name already stored is refused as well; that depends on the pack.)
bool IsStorablePackEntry(const char* name, const char* packName);

// The installer's one writer, constructed with no sink before main runs.
extern PackWriter Pack;
