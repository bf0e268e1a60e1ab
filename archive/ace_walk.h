// Walks every entry of an ACE archive held in memory through the reader and
// decoder, for the archiver's list, test and extract commands and for tests.
// Unlike the installer's extraction it routes nothing: it hands each entry's
// bytes, as they are decoded, to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/ace_format.h"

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

// Receives each entry while it is decoded. Memory use is the walk's own
// buffer, whatever sizes the headers claim.
class AceWalkSink {
 public:
  virtual ~AceWalkSink() = default;
  // Before the entry's bytes (also when the walk does not decode).
  virtual void Begin(const AceWalkEntry& entry) = 0;
  // The next decoded bytes of the entry, in order, in pieces of up to
  // kAceWalkPiece bytes. False stops the entry with `refusal` as its problem.
  virtual bool Take(const unsigned char* bytes, size_t count, std::string* refusal) = 0;
  // After the entry: `problem` is empty when it decoded with a matching data
  // CRC (or was not decoded); otherwise it says in words what went wrong.
  virtual void End(const AceWalkEntry& entry, const std::string& problem) = 0;
};

constexpr size_t kAceWalkPiece = size_t{1} << 20;

// Returns true when every entry decoded correctly (or, without `decode`, when
// every header could be read). `error` receives a problem of the archive as a
// whole (no archive found, a later volume, a damaged header, a stop after a
// failing entry).
bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, AceWalkSink* sink, std::string* error);

// The same with each entry gathered in memory first: `data` holds the decoded
// bytes (empty when the walk does not decode). An entry that grows past
// kAceWalkHoldLimit is not held; its problem says so.
using AceWalkVisitor =
    std::function<void(const AceWalkEntry& entry, const std::vector<unsigned char>& data, const std::string& problem)>;
constexpr size_t kAceWalkHoldLimit = size_t{1} << 30;
bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, const AceWalkVisitor& visit,
                    std::string* error);
