// Walks every entry of an ACE archive held in memory through the reader and
// decoder, for the archiver's list, test and extract commands and for tests.
// Unlike the installer's extraction it routes nothing: it hands each entry,
// decoded and checked, to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/ace_format.h"
#include "archive/ace_reader.h"

struct AceWalkEntry {
  std::string name;  // as stored: relative, backslashes
  uint16_t flags = 0;
  uint8_t method = 0;
  uint16_t methodParameter = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint32_t attributes = 0;
  uint32_t dataCrc = 0;
  bool IsFolder() const { return (attributes & kAceAttrDirectory) != 0 && unpackedSize == 0; }
};

// The decoded bytes of the entry being visited: a view of the walk's one
// buffer, which the next entry reuses, so valid during the visit only.
struct AceEntryBytes {
  const unsigned char* bytes = nullptr;
  size_t count = 0;
  size_t capacity = 0;  // the buffer's room: it follows the bytes present, not a header's claim
  const unsigned char* data() const { return bytes; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const unsigned char* begin() const { return bytes; }
  const unsigned char* end() const { return bytes + count; }
};

// What the walk does with each entry's packed bytes.
enum class AceWalkDecode {
  kNone,   // reads the headers only
  kCheck,  // decodes and checks every entry a chunk at a time; the visitor sees no bytes
  kHold,   // decodes every entry whole and shows its bytes to the visitor
};

// `problem` is empty when the entry decoded with a matching data CRC (or was
// not decoded); otherwise it says in words what went wrong. `data` holds the
// decoded bytes under kHold, nothing otherwise.
using AceWalkVisitor =
    std::function<void(const AceWalkEntry& entry, const AceEntryBytes& data, const std::string& problem)>;

// The walk holds each entry in memory; a larger one is not decoded further,
// its problem says so.
constexpr size_t kAceWalkHoldLimit = size_t{1} << 30;

// Returns true when every entry decoded correctly (or, under kNone, when
// every header could be read). `error` receives a problem of the archive as a
// whole (no archive found, a later volume, a damaged header, a stop after a
// failing entry).
bool WalkAceArchive(const unsigned char* bytes, uint32_t size, AceWalkDecode decode, const AceWalkVisitor& visit,
                    std::string* error);
// The same with the caller's reader, for one that reads archive after
// archive (its window kept) or one with a lowered window limit.
bool WalkAceArchive(AceReader& ace, const unsigned char* bytes, uint32_t size, AceWalkDecode decode,
                    const AceWalkVisitor& visit, std::string* error);
