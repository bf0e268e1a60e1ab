/*
 * Reads files in 64 KiB chunks into a vector; ReadWholeFile opens and closes the file around
 * ReadRest.
 */
#include "files/read_file.h"

#include <cerrno>

ReadStatus ReadRest(std::FILE* file, std::vector<unsigned char>* bytes, std::size_t limit) {
  unsigned char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes->insert(bytes->end(), chunk, chunk + n);
    // Tested after the append, so exactly `limit` bytes still pass; bytes in the vector before the
    // call count too.
    if (bytes->size() > limit) return ReadStatus::kTooLarge;
  }
  return std::ferror(file) ? ReadStatus::kReadError : ReadStatus::kRead;
}

ReadStatus ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::size_t limit) {
  bytes->clear();
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return ReadStatus::kCannotOpen;
  ReadStatus status = ReadRest(file, bytes, limit);
  const int cause = errno;  // what the read left, not the close
  std::fclose(file);
  errno = cause;
  return status;
}
