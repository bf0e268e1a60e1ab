// Writes the game's pack file format ("DOCP", version 2): a 56-byte header,
// the entries' bytes (zlib-compressed when that saves a quarter), the file
// table, and an empty string section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "pack/list.h"
#include "pack/pack_compressor.h"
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

// Called on the writer's thread while it waits for its compression workers,
// at least every kPackWaitSliceMs: the caller's chance to show progress and
// keep its window painted. False gives up: the entries not yet written are
// dropped and the writer is failed, as after the fatal error.
using PackWaitHook = std::function<bool()>;
constexpr unsigned kPackWaitSliceMs = 50;

// Compression threads: SetThreads takes 1 (compress in AddEntry, no
// threads) up to kMaxPackThreads. With more than one, at most
// kPackJobsPerThread entries per thread wait between AddEntry and their turn
// to be written, holding at most kPackBytesInFlight bytes: each its content
// and the room for its stream, three quarters of that (one entry always
// fits, whatever its size). Entries are written strictly in order, so one
// that is slow to compress holds up the others: the queue is deep enough
// for the others to go on meanwhile.
constexpr unsigned kMaxPackThreads = 64;
constexpr unsigned kPackJobsPerThread = 8;
constexpr std::size_t kPackBytesInFlight = 12u << 20;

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
  // its own or reserved or already stored, or the wait hook gave up. With
  // compression threads the bytes are written later, in the order the
  // entries were added, by this call or a later one or Finish; a write that
  // falls short raises the fatal error from whichever of them wrote.
  // Whatever the writer says about an entry (its messages, its fatal error)
  // comes after what it says about every entry added before it.
  bool AddEntry(const char* name, const unsigned char* data, uint32_t length);
  // Writes what is still being compressed, then the table and the header.
  void Finish();
  // Drops the entries not yet written and closes the pack incomplete (its
  // provisional header says so): for an install that is being undone, which
  // has no use for the rest of the pack.
  void Abandon();

  bool IsOpen() const { return state == 1; }
  // After the fatal error or any other exception inside the writer, or a
  // wait that the hook gave up: the pack is left incomplete.
  bool HasFailed() const { return failed; }
  // The errno of the write to the file that failed (ENOSPC: the disk is
  // full); 0 when none did since Create.
  int WriteError() const { return writeError; }
  uint32_t EntriesAccepted() const { return header.fileCount; }
  uint32_t EntriesWritten() const { return entriesWritten; }

  // Takes effect at the next Create; 0 counts as 1, more than
  // kMaxPackThreads as that many.
  void SetThreads(unsigned count);
  void SetWaitHook(PackWaitHook hook) { waitHook = std::move(hook); }

  // Test seam: replaces the file output (null restores fwrite), so a test can
  // make a write fall short.
  void SetFileOutput(PackFileOutput output);
  // Test seam: the queue's limits from the next Create on (0, 0 restores
  // kPackJobsPerThread and kPackBytesInFlight), so a test can make every
  // entry wait.
  void SetQueueLimits(unsigned jobsPerThread, std::size_t bytesInFlight);
  // Test seam: replaces CompressPackJob (null restores it), so a test can
  // hold the workers at a point of its choosing.
  void SetCompressFunction(PackCompressFunction function);

  uint32_t state;

 private:
  bool Accept(const char* name, const unsigned char* content, uint32_t length);
  PackJob NewJob(const char* name, const char* base, const unsigned char* content, uint32_t length);
  void WriteJob(const PackJob& job);
  void WriteFinishedJobs();
  bool WaitForWorkers();
  bool WriteAllJobs();
  void MarkFailed();
  void WriteBytes(const void* bytes, uint32_t count);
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
  // Set by the fatal error and any other exception: the pack on disk is
  // incomplete and must stay so (its provisional header tells the game it is
  // not a finished pack).
  bool failed;
  int writeError;

  unsigned threads;
  unsigned jobsPerThread;
  PackCompressFunction compress;
  std::size_t bytesInFlight;
  PackWaitHook waitHook;
  uint32_t entriesWritten;
  std::unique_ptr<PackCompressor> compressor;  // while open with more than one thread
};

// Whether a pack named `packName` stores an entry of this name at all: not
// one of the pack's own name or of the reserved name, whatever their case.
// (A name already stored is refused as well; that depends on the pack.)
bool IsStorablePackEntry(const char* name, const char* packName);
