// Walks every entry of an ACE archive held in memory through the reader and
// decoder, for the archiver's list, test and extract commands and for tests.
// Unlike the installer's extraction it routes nothing: it hands each entry,
// decoded and checked, to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// `problem` is empty when the entry decoded with a matching data CRC;
// otherwise it says in words what went wrong. `data` holds the decoded bytes
// (empty when the walk does not decode).
using AceWalkVisitor =
    std::function<void(const AceWalkEntry& entry, const std::vector<unsigned char>& data, const std::string& problem)>;

// The walk holds each entry in memory; a larger one is not decoded further,
// its problem says so.
constexpr size_t kAceWalkHoldLimit = size_t{1} << 30;

// Returns true when every entry decoded correctly (or, without `decode`, when
// every header could be read). `error` receives a problem of the archive as a
// whole (no archive found, a later volume, a damaged header, a stop after a
// failing entry).
bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, const AceWalkVisitor& visit,
                    std::string* error);
// The same with the caller's reader, for one that reads archive after
// archive (its window kept) or one with a lowered window limit.
bool WalkAceArchive(AceReader& ace, const unsigned char* bytes, uint32_t size, bool decode, const AceWalkVisitor& visit,
                    std::string* error);
