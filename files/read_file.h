// Reading a whole file into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

enum class ReadStatus {
  kRead,        // every byte is in `bytes`
  kCannotOpen,  // the file did not open; errno says why
  kReadError,   // reading failed part-way; errno says why
  kTooLarge,    // more than `limit` bytes: `bytes` holds the first of them, more than `limit`
};

// Appends what is left of an open file to `bytes`, stopping once it holds
// more than `limit` bytes. Leaves the file open.
ReadStatus ReadRest(std::FILE* file, std::vector<unsigned char>* bytes, std::size_t limit = SIZE_MAX);

// Replaces `bytes` with the file at `path`, a path of the system it runs on
// (the tools' arguments, not a game path).
ReadStatus ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::size_t limit = SIZE_MAX);
