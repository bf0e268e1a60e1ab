#include "platform/posix_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix_folder_cache.h"
#include "platform/posix_paths.h"

namespace platform {

namespace {

std::vector<std::string> Components(const std::string& below) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : below) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The name as it is on disk in the folder: the one given when it exists,
// else the one that matches it but for letter case, else the one given.
std::string OnDisk(int fd, const std::string& folder, const std::string& part) {
  struct stat info;
  if (fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return part;
  const std::string match = FindCaseless(folder, part);
  return match.empty() ? part : match;
}

bool Fail(int error) {
  errno = error;
  return false;
}

}  // namespace

Parent::~Parent() {
  if (fd >= 0) close(fd);
}

bool OpenParent(const FileName& name, Parent* parent) {
  if (!name.confined) {
    parent->fd = AT_FDCWD;
    parent->mapped = MapPath(name.below.c_str());
    parent->leaf = parent->mapped.empty() ? "." : parent->mapped;
    return true;
  }
  parent->noFollow = AT_SYMLINK_NOFOLLOW;
  std::string folder = MapPath(name.root.c_str());
  // The folder itself is the player's choice, link or not.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::vector<std::string> parts = Components(name.below);
  std::string walked;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "." || parts[i] == "..") {
      close(fd);
      return Fail(EINVAL);
    }
    const std::string part = OnDisk(fd, folder, parts[i]);
    if (i + 1 == parts.size()) {
      parent->fd = fd;
      parent->leaf = part;
      parent->mapped = folder + "/" + part;
      return true;
    }
    walked += (walked.empty() ? "" : "\\") + parts[i];
    // O_NOFOLLOW refuses a link here with ENOTDIR, as it refuses a file;
    // only then is the name looked at, to tell the two apart.
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    struct stat info;
    if (next < 0 && fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) error = ELOOP;
    close(fd);
    if (next < 0) {
      if (error == ELOOP) parent->link = walked;
      return Fail(error);
    }
    fd = next;
    folder += "/" + part;
  }
  parent->fd = fd;
  parent->mapped = folder;
  return true;
}

NameKind KindIn(const Parent& parent) {
  struct stat info;
  const int flags = parent.leaf.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
  if (fstatat(parent.fd, parent.leaf.c_str(), &info, flags) != 0) return NameKind::kNone;
  if (S_ISLNK(info.st_mode)) return NameKind::kLink;
  return S_ISDIR(info.st_mode) ? NameKind::kFolder : NameKind::kFile;
}

int OpenFolderIn(const Parent& parent) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parent.noFollow ? O_NOFOLLOW : 0);
  return openat(parent.fd, parent.leaf.empty() ? "." : parent.leaf.c_str(), flags);
}

}  // namespace platform
