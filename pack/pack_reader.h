// Reads and checks a game pack held in memory, for the inspector, its tests
// and the fuzzer. Every read is bounded by the given bytes, whatever the pack
// claims; a fault is reported as text naming what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/pack_writer.h"

struct PackEntryInfo {
  uint32_t recordOffset;  // where the record starts in the file
  uint32_t reserved;
  uint32_t nameLength;  // from the length byte; the name may hold a NUL in a damaged pack
  char name[256];       // the name's bytes, then a terminator
  uint32_t dataOffset;
  uint32_t storedSize;
  uint32_t unpackedSize;

  bool IsCompressed() const { return storedSize < unpackedSize; }
};

// Receives the next piece of an entry's content; false stops the read.
typedef bool (*PackContentSink)(void* context, const unsigned char* bytes, std::size_t count);

class PackReader {
 public:
  // Borrows the bytes; they must outlive the reader.
  PackReader(const unsigned char* data, std::size_t size);

  // Reads the header and the file table: enough to list the pack.
  bool Load();
  // Load, then every rule of the layout: offsets inside the file, records
  // inside the data area and apart, the string section ending the file,
  // unique name hashes, and each compressed entry inflating to exactly its
  // unpacked size. Stops at the first fault.
  bool Check();
  // Passes the content of Entries()[index] to `sink` in pieces (inflated when it is
  // compressed). False on a fault of the entry or when the sink refuses.
  bool ReadContent(std::size_t index, PackContentSink sink, void* context);

  const PackHeader& Header() const { return header; }
  const std::vector<PackEntryInfo>& Entries() const { return entries; }
  uint32_t FileSize() const { return static_cast<uint32_t>(size); }
  // The first fault found, empty when there was none.
  const char* Fault() const { return fault; }

 private:
  bool Fail(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  bool ReadRecord(uint32_t index, uint32_t* offset, uint32_t end);
  bool CheckStringSection();
  bool CheckRecords();
  bool CheckOverlaps();
  bool CheckNameHashes();
  bool Inflate(std::size_t index, PackContentSink sink, void* context);
  const char* Describe(std::size_t index);
  uint32_t ReadUint32(uint32_t offset) const;

  const unsigned char* data;
  std::size_t size;
  PackHeader header;
  std::vector<PackEntryInfo> entries;
  uint32_t tableEnd;  // the offset just past the last record read
  char fault[1536];
  char nameText[2][1100];  // printable names for the messages, two per message at most
  int nextNameText;
};

// Copies a record name for display into `out` (always terminated), showing
// control bytes and the NUL as \xNN.
void PrintableName(const PackEntryInfo& entry, char* out, std::size_t outSize);

// Whether a record name can be used as a file name inside a folder without
// leaving it: not empty, no '/', '\', ':' or control byte, not "." or "..",
// and not a Windows device name such as "con" or "lpt1.txt".
bool IsSafeFileName(const PackEntryInfo& entry);
