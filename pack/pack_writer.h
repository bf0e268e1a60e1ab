// Writes the game's pack file format ("DOCP", version 2): a 56-byte header,
// the entries' bytes (zlib-compressed when that saves a quarter), the file
// table, and an empty string section.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "archive/stream.h"
#include "pack/list.h"
#include "pack/tree.h"

typedef void (*MessageSink)(const char* message);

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

class PackWriter {
 public:
  explicit PackWriter(MessageSink sink = nullptr);
  ~PackWriter();
  PackWriter(const PackWriter&) = delete;
  PackWriter& operator=(const PackWriter&) = delete;

  bool Create(const char* path);
  bool AddEntry(Stream* stream);
  void Finish();

  bool IsOpen() const { return state == 1; }

  // (the implementation adds its private steps and fields)
  uint32_t state;
};

// The installer's one writer, constructed with no sink before main runs.
extern PackWriter Pack;
