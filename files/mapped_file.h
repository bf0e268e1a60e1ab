// A whole file seen in memory, read-only: mapped where the system can map it,
// otherwise read into a buffer (a pipe, a device). Tools that only read an
// archive use it, so that its bytes are neither copied nor held twice.
#pragma once

#include <cstddef>
#include <vector>

#include "files/read_file.h"

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps (or reads) the file at `path`, a path of the system it runs on.
  // kTooLarge when it holds more than `limit` bytes; errno says why it could
  // not be opened or read. Whatever was open before is let go first.
  ReadStatus Open(const char* path, std::size_t limit = SIZE_MAX);
  void Close();

  // The bytes, valid until Close; a file changed by someone else while it is
  // mapped is the caller's risk, as with any mapped input.
  const unsigned char* data() const { return mapped_ ? mapped_ : read_.data(); }
  std::size_t size() const { return mapped_ ? mappedSize_ : read_.size(); }
  bool mapped() const { return mapped_ != nullptr; }

 private:
  const unsigned char* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::vector<unsigned char> read_;
};
