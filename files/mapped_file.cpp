#include "files/mapped_file.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// The view of a regular file on a disk, or null (errno set when the file
// could not be opened at all; 0 when it merely cannot be mapped).
const unsigned char* MapView(const char* path, std::size_t limit, std::size_t* size, bool* tooLarge) {
  // Shared as fopen shares a file it reads: another program may hold it open.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return nullptr;
  }
  errno = 0;
  LARGE_INTEGER length;
  const void* view = nullptr;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) && length.QuadPart > 0) {
    if (static_cast<unsigned long long>(length.QuadPart) > limit || length.QuadPart > SIZE_MAX) {
      *tooLarge = true;
    } else {
      HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
      if (mapping) {
        view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        CloseHandle(mapping);  // the view keeps the mapping
      }
      *size = static_cast<std::size_t>(length.QuadPart);
    }
  }
  CloseHandle(file);
  return static_cast<const unsigned char*>(view);
}

void Unmap(const unsigned char* view, std::size_t) { UnmapViewOfFile(view); }

#else

const unsigned char* MapView(const char* path, std::size_t limit, std::size_t* size, bool* tooLarge) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  errno = 0;
  struct stat status;
  void* view = MAP_FAILED;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    if (static_cast<unsigned long long>(status.st_size) > limit) {
      *tooLarge = true;
    } else {
      *size = static_cast<std::size_t>(status.st_size);
      view = mmap(nullptr, *size, PROT_READ, MAP_PRIVATE, fd, 0);
      // Read front to back, once: the system may read ahead and drop behind.
      if (view != MAP_FAILED) madvise(view, *size, MADV_SEQUENTIAL);
    }
  }
  close(fd);
  errno = 0;
  return view == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(view);
}

void Unmap(const unsigned char* view, std::size_t size) { munmap(const_cast<unsigned char*>(view), size); }

#endif

}  // namespace

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
  if (mapped_) Unmap(mapped_, mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
  read_.clear();
  read_.shrink_to_fit();
}

ReadStatus MappedFile::Open(const char* path, std::size_t limit) {
  Close();
  bool tooLarge = false;
  std::size_t size = 0;
  const unsigned char* view = MapView(path, limit, &size, &tooLarge);
  if (view) {
    mapped_ = view;
    mappedSize_ = size;
    return ReadStatus::kRead;
  }
  if (tooLarge) return ReadStatus::kTooLarge;
  if (errno != 0) return ReadStatus::kCannotOpen;
  // What cannot be mapped (a pipe, a device), and an empty file, which no
  // system maps, are read the usual way.
  return ReadWholeFile(path, &read_, limit);
}
