/*
 * Translates file names both ways between the Windows spelling and the POSIX file system of a Wine
 * prefix. MapPathIn turns the separators, finds the drive's folder through DriveRootIn and
 * corrects letter case one component at a time, asking FindCaseless only for names that lstat
 * misses. WindowsFormOfPathIn runs its input through MapPathIn, resolves the result and looks for
 * the drive whose folder holds it. The forms without a prefix argument look the prefix up in the
 * environment on each call.
 */
#include "platform/posix_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/posix_folder_cache.h"

namespace platform {

namespace {

// lstat counts a link as existing even when its target is gone, so DriveRootIn still returns a
// dangling drive link.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The canonical form of an existing path ("" when it cannot be resolved).
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether `folder` (canonical) holds `path` (canonical), and the rest of
// the path below it.
bool Holds(const std::string& folder, const std::string& path, std::string* rest) {
  // The root ends in its own slash: for "/home" the separator test below would meet 'h' and
  // refuse.
  if (folder == "/") {
    *rest = path;
    return true;
  }
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // "/a/bc" begins with "/a/b" but does not lie below it.
  if (path.size() != folder.size() && path[folder.size()] != '/') return false;
  *rest = path.substr(folder.size());
  return true;
}

}  // namespace

std::string WindowsFormOfPath(const std::string& path) { return WindowsFormOfPathIn(WinePrefixFolder(), path); }

std::string WindowsFormOfPathIn(const std::string& prefix, const std::string& path) {
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return path;
  // The engine's paths may hold backslashes and letter case of their own.
  std::string absolute = MapPathIn(prefix, path.c_str());
  if (absolute.empty() || absolute[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    absolute = std::string(here) + "/" + absolute;
  }
  std::string canonical = Canonical(absolute);
  // realpath fails for a name not on disk yet; the unresolved path is then matched against the
  // drives.
  if (canonical.empty()) canonical = absolute;

  char letter = 'Z';
  std::string rest = canonical, chosenRoot = "/";
  for (char drive = 'a'; drive <= 'z'; ++drive) {
    const std::string root = DriveRootIn(prefix, drive);
    const std::string folder = root.empty() ? "" : Canonical(root);
    std::string below;
    // The deepest folder wins: c: (drive_c) over z: (the root).
    if (!folder.empty() && folder.size() > chosenRoot.size() && Holds(folder, canonical, &below)) {
      letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
      rest = below;
      chosenRoot = folder;
    }
  }
  // With c: at /p/drive_c, "/p/drive_c/Games" leaves "/Games" and gives "C:\Games"; the folder
  // itself leaves nothing and gives "C:\".
  std::string windows = std::string(1, letter) + ":" + (rest.empty() ? "/" : rest);
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::string WinePrefixFolder() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

std::string DriveRoot(char letter) { return DriveRootIn(WinePrefixFolder(), letter); }

std::string DriveRootIn(const std::string& prefix, char letter) {
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  std::string device = prefix + "/dosdevices/" + lower + ":";
  if (Exists(device)) return device;
  if (lower == 'c' && Exists(prefix + "/drive_c")) return prefix + "/drive_c";
  return "";
}

std::string MapPath(const char* path) { return MapPathIn(WinePrefixFolder(), path); }

std::string MapPathIn(const std::string& prefix, const char* path) {
  std::string text(path);
  for (char& c : text)
    if (c == '\\') c = '/';

  std::string result;
  std::size_t pos = 0;
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    result = DriveRootIn(prefix, text[0]);
    // An empty result would place the names of an unknown drive below the POSIX root.
    if (result.empty()) result = std::string("/nonexistent-drive-") + text[0] + ":";
    pos = 2;
  } else if (!text.empty() && text[0] == '/') {
    result = "";
  }

  // Walk the components; once one does not exist, the rest cannot either.
  bool resolving = true;
  // The bound includes the end, so "a/" yields a last empty part and keeps its slash.
  while (pos <= text.size()) {
    std::size_t slash = text.find('/', pos);
    std::size_t end = slash == std::string::npos ? text.size() : slash;
    std::string part = text.substr(pos, end - pos);
    // Tells "usr" from "/usr": the latter's empty first part leaves the result empty, but by then
    // pos is 1, so a slash is put before "usr".
    bool first = result.empty() && pos == 0;
    if (!part.empty() && part != "." && part != ".." && resolving) {
      std::string here = first ? part : result + "/" + part;
      // The exact spelling wins over other letter cases and spares a folder lookup.
      if (!Exists(here)) {
        std::string match = FindCaseless(first ? "." : (result.empty() ? "/" : result), part);
        if (match.empty())
          resolving = false;
        else
          part = match;
      }
    }
    if (first)
      result = part;
    else
      result += "/" + part;
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return result;
}

}  // namespace platform
