#include "archive/stream.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/delete_file.h"
#include "platform/platform.h"

namespace {
// An owned buffer is zero from the end of the content to 8 bytes past its
// capacity, so text stays terminated however it was filled or grown.
constexpr uint32_t kSlack = 8;
constexpr uint32_t kDoublingLimit = 0x10000;

void CopyName(char (&target)[1024], const char* source) {
  std::strncpy(target, source, sizeof target - 1);
  target[sizeof target - 1] = '\0';
}

unsigned char* Allocate(uint32_t capacity) {
  // capacity + 8 must not wrap around.
  if (capacity > UINT32_MAX - kSlack) return nullptr;
  return static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity) + kSlack));
}
}  // namespace

MemoryStream::MemoryStream()
    : name{}, isOpen(false), position(0), data(nullptr), length(0), capacity(0), ownsData(true) {}

void MemoryStream::Release() {
  if (ownsData && data) {
    std::free(data);
    data = nullptr;
  }
  capacity = 0;
  length = 0;
  position = 0;
}

void MemoryStream::Close() {
  Release();
  isOpen = false;
}

MemoryStream::~MemoryStream() { Release(); }

bool MemoryStream::Open(const char* streamName, uint32_t size) {
  Release();  // a buffer from an earlier opening would otherwise leak
  CopyName(name, streamName);
  position = 0;
  length = 0;
  capacity = size;
  isOpen = true;
  unsigned char* buffer = Allocate(size);
  if (!buffer) {
    // Nothing usable: a later Write must grow from nothing, not into memory
    // it does not have.
    capacity = 0;
    data = nullptr;
    ownsData = true;
    return false;
  }
  std::memset(buffer, 0, static_cast<std::size_t>(size) + kSlack);
  data = buffer;
  ownsData = true;
  return true;
}

bool MemoryStream::SaveToFile(const char* prefix) {
  savedCompletely = false;
  if (!isOpen) return false;
  char target[2048] = {};
  if (prefix && prefix[0] != '\0') {
    std::strncpy(target, prefix, sizeof target - 1);
    std::strncat(target, name, sizeof target - 1 - std::strlen(target));
  } else {
    std::strncpy(target, name, sizeof target - 1);
  }
  // The folders on the way are made where the file goes, under the prefix.
  MakeDirs(target);

  bool oldFileGone = DeleteFileWithRetry(target);
  std::FILE* file = platform::OpenFile(target, "wb");
  if (!file) return false;
  std::size_t written = length ? platform::WriteToFile(file, data, length) : 0;
  bool closed = std::fclose(file) == 0;
  savedCompletely = oldFileGone && written == length && closed;
  return true;
}

bool MemoryStream::GetData(unsigned char** out, uint32_t* outLength) {
  if (!isOpen) return false;
  *out = data;
  *outLength = length;
  return true;
}

int32_t MemoryStream::GetLength() { return isOpen ? static_cast<int32_t>(length) : -1; }

bool MemoryStream::SetData(const void* block, uint32_t size, bool copy) {
  if (!isOpen) return false;
  if (copy) {
    // A borrowed block belongs to the caller, who may have made it read-only.
    if (!ownsData) return false;
    if (size > capacity && !Grow(size)) return false;
    if (size) std::memcpy(data, block, size);
    if (size < length) std::memset(data + size, 0, length - size);  // what is left of the old content
  } else {
    if (ownsData && data) std::free(data);
    ownsData = false;
    // Never written through: Write and a copying SetData refuse a borrowed block.
    data = static_cast<unsigned char*>(const_cast<void*>(block));
    capacity = size;
  }
  position = 0;
  length = size;
  return true;
}

int32_t MemoryStream::Seek(uint32_t offset, int origin) {
  if (!isOpen) return -1;
  if (origin == 0)
    position = offset;
  else if (origin == 1)
    position += offset;  // wraps modulo 2^32, so a negative offset moves back
  else if (origin == 2)
    position = length;
  if (position > length) position = length;
  return static_cast<int32_t>(position);
}

int32_t MemoryStream::Read(void* buffer, uint32_t count) {
  if (!isOpen) return -1;
  uint32_t available = length - position;
  uint32_t n = count < available ? count : available;
  if (n) std::memcpy(buffer, data + position, n);
  position += n;
  return static_cast<int32_t>(n);
}

int32_t MemoryStream::Write(const void* buffer, uint32_t count) {
  if (!isOpen) return -1;
  // A borrowed block belongs to the caller, who may have made it read-only.
  if (!ownsData) return 0;
  // A write whose end would pass 2^32 cannot be held at all.
  if (count > UINT32_MAX - position) return 0;
  uint32_t end = position + count;
  // A buffer that cannot grow (out of memory) takes nothing.
  if (end > capacity && !Grow(end)) return 0;
  if (end > length) length = end;
  if (count) std::memcpy(data + position, buffer, count);
  position += count;
  return static_cast<int32_t>(count);
}

unsigned char* MemoryStream::Room(uint32_t count) {
  if (!isOpen || !ownsData || count > UINT32_MAX - length) return nullptr;
  const uint32_t end = length + count;
  if (end > capacity && !Grow(end)) return nullptr;
  return data + length;
}

void MemoryStream::Append(uint32_t used, uint32_t touched) {
  assert(isOpen && ownsData && used <= touched && touched <= capacity - length);
  length += used;
  position = length;
  std::memset(data + length, 0, touched - used);
}

// Callers grow only an open, owned buffer, and only when the bytes they are
// about to place would not fit; the content never exceeds the capacity.
bool MemoryStream::Grow(uint32_t minimum) {
  assert(isOpen && ownsData);
  assert(minimum > capacity && length <= capacity);
  uint64_t grown = capacity < kDoublingLimit ? uint64_t{capacity} * 2 : uint64_t{capacity} + capacity / 2;
  if (grown < minimum) grown = minimum;
  if (grown > UINT32_MAX - kSlack) grown = UINT32_MAX - kSlack;
  if (grown < minimum) return false;
  unsigned char* buffer = Allocate(static_cast<uint32_t>(grown));
  if (!buffer) return false;
  if (length) std::memcpy(buffer, data, length);
  std::memset(buffer + length, 0, static_cast<std::size_t>(grown) + kSlack - length);
  std::free(data);
  data = buffer;
  capacity = static_cast<uint32_t>(grown);
  return true;
}

void MakeDirs(const char* path) {
  char work[1024] = {};
  std::size_t pathLength = std::strlen(path);
  for (;;) {
    std::size_t start = std::strlen(work) + 1;
    if (start >= pathLength) return;
    const char* backslash = std::strchr(path + start, '\\');
    if (!backslash) return;
    std::size_t prefix = static_cast<std::size_t>(backslash - path);
    if (prefix >= sizeof work) return;  // deeper than the work buffer holds
    std::memcpy(work, path, prefix);
    work[prefix] = '\0';
    if (!platform::PathExists(work)) platform::MakeDirectory(work);
  }
}
