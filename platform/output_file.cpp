#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// What stands at the target's path.
struct Target {
  bool exists = false;
  const char* refusal = nullptr;  // why it may not be replaced, when it may not
  int error = 0;                  // errno when it could not be looked at
  unsigned mode = 0;              // permission bits of an existing file
};

#ifdef _WIN32

Target LookAt(const std::string& path) {
  Target target;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) target.error = EACCES;
    return target;
  }
  target.exists = true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    target.refusal = "a folder";
  else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    target.refusal = "a link";
  else if (attributes & FILE_ATTRIBUTE_READONLY)
    target.refusal = "read-only";
  if (target.refusal) return target;
  // Device names (NUL, CON, COM1) answer as files: only a file on a disk is one.
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool onDisk = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!onDisk) target.refusal = "not a regular file";
  return target;
}

int CreateNew(const std::string& path, unsigned) {
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool ReplaceWith(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

#else

Target LookAt(const std::string& path) {
  Target target;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) target.error = errno;
    return target;
  }
  target.exists = true;
  target.mode = status.st_mode & 0777;
  if (S_ISLNK(status.st_mode))
    target.refusal = "a symbolic link";
  else if (S_ISDIR(status.st_mode))
    target.refusal = "a folder";
  else if (!S_ISREG(status.st_mode))
    target.refusal = "not a regular file";
  else if ((status.st_mode & 0222) == 0)
    target.refusal = "read-only";  // by its bits, which root could write past
  return target;
}

// The new file gets the existing target's permissions, or the usual ones
// under the umask.
int CreateNew(const std::string& path, unsigned mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0 && mode != 0 && fchmod(fd, mode) != 0) {
    const int cause = errno;
    close(fd);
    unlink(path.c_str());
    errno = cause;
    return -1;
  }
  return fd;
}

bool ReplaceWith(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

#endif

#ifdef _WIN32
constexpr char kSeparators[] = "\\/";
#else
constexpr char kSeparators[] = "/";
#endif

// The n-th name to try for the temporary of `target`: in its folder, its
// file name with the first characters turned into "~" and the number, so
// that it is no longer than the target's and a path that fits the system's
// limits (259 characters on Windows, 255 a name) fits for it too.
std::string TemporaryName(const std::string& target, int n) {
  const std::size_t slash = target.find_last_of(kSeparators);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string mark = n == 0 ? "~" : "~" + std::to_string(n);
  const std::size_t kept = target.size() - start > mark.size() ? target.size() - start - mark.size() : 0;
  return target.substr(0, start) + mark + target.substr(target.size() - kept);
}

std::string Reason(int cause) { return cause ? std::strerror(cause) : "write error"; }

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& target, std::string* error) {
  Discard();
  const Target found = LookAt(target);
  if (found.refusal) {
    *error = "cannot replace " + target + ": " + found.refusal;
    return false;
  }
  if (found.error) {
    *error = "cannot create " + target + ": " + Reason(found.error);
    return false;
  }
  // Only a name that is free is taken: a file of that name, another run's
  // or one left by a run that was killed, is stepped over.
  int fd = -1;
  std::string name;
  for (int n = 0; fd < 0 && n < 1000; ++n) {
    name = TemporaryName(target, n);
    if (name == target) continue;
    fd = CreateNew(name, found.mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot create " + target + ": " + Reason(errno);
    return false;
  }
#ifdef _WIN32
  file_ = _fdopen(fd, "wb");
#else
  file_ = fdopen(fd, "wb");
#endif
  if (!file_) {
    const int cause = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    std::remove(name.c_str());
    *error = "cannot create " + target + ": " + Reason(cause);
    return false;
  }
  target_ = target;
  temporary_ = name;
  return true;
}

bool OutputFile::Write(const void* bytes, std::size_t count, std::string* error) {
  errno = 0;
  if (count == 0 || (file_ && std::fwrite(bytes, 1, count, file_) == count)) return true;
  *error = "cannot write " + target_ + ": " + (file_ ? (errno ? std::strerror(errno) : "short write") : "not open");
  return false;
}

bool OutputFile::Commit(std::string* error) {
  if (!file_) {
    *error = "cannot write " + target_ + ": not open";
    return false;
  }
  errno = 0;
  bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  int cause = errno;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 && written) {
    written = false;
    cause = errno;
  }
  if (!written) {
    std::remove(temporary_.c_str());
    temporary_.clear();
    *error = "cannot write " + target_ + ": " + Reason(cause);
    return false;
  }
  // Looked at again: something else may have taken the name meanwhile, and a
  // rename would put a file in place of a device or fifo.
  const Target found = LookAt(target_);
  const bool replaced = !found.refusal && ReplaceWith(temporary_, target_);
  if (!replaced) {
    cause = errno;
    std::remove(temporary_.c_str());
    *error = "cannot replace " + target_ + ": " + (found.refusal ? found.refusal : Reason(cause));
  }
  temporary_.clear();
  return replaced;
}

void OutputFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool WriteOutputFile(const std::string& target, const void* bytes, std::size_t count, std::string* error) {
  OutputFile file;
  return file.Open(target, error) && file.Write(bytes, count, error) && file.Commit(error);
}
