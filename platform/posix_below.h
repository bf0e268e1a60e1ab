// Names below a folder on POSIX: each component is opened from the folder's
// descriptor without following a link, so no call reaches past one.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

// The folder that holds the last name of a FileName, open, and that name.
struct Parent {
  Parent() = default;
  ~Parent();
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  int fd = -1;         // the folder that holds `leaf` (AT_FDCWD for a whole path)
  std::string leaf;    // the last name, in its letter case on disk; "" for the root itself
  std::string mapped;  // the whole name as the system knows it: for the listings and the disk watch
  int noFollow = 0;    // AT_SYMLINK_NOFOLLOW below a folder, 0 for a whole path
  std::string link;    // the link met on the way, when that failed the walk
};

// False, with errno, when the way cannot be walked: ELOOP (and `link` set)
// for a link on it, EINVAL for a "." or ".." component below a folder. A
// whole path is mapped as MapPath does it and taken from the current folder.
bool OpenParent(const FileName& name, Parent* parent);

// The name's kind, looked at in the open folder: a link is the link itself.
NameKind KindIn(const Parent& parent);

// Opens the name for a listing or a sync: below a folder a link there fails with ELOOP.
int OpenFolderIn(const Parent& parent);

}  // namespace platform
