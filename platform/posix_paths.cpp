#include "platform/posix_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The name under which `name` exists in `folder` ignoring ASCII case, or ""
// when nothing matches.
std::string FindCaseless(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  std::string match;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      match = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return match;
}

}  // namespace

std::string WinePrefixFolder() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

std::string DriveRoot(char letter) {
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  std::string prefix = WinePrefixFolder();
  std::string device = prefix + "/dosdevices/" + lower + ":";
  if (Exists(device)) return device;
  if (lower == 'c' && Exists(prefix + "/drive_c")) return prefix + "/drive_c";
  return "";
}

std::string MapPath(const char* path) {
  std::string text(path);
  for (char& c : text)
    if (c == '\\') c = '/';

  std::string result;
  std::size_t pos = 0;
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    result = DriveRoot(text[0]);
    if (result.empty()) result = std::string("/nonexistent-drive-") + text[0] + ":";
    pos = 2;
  } else if (!text.empty() && text[0] == '/') {
    result = "";
  }

  // Walk the components; once one does not exist, the rest cannot either.
  bool resolving = true;
  while (pos <= text.size()) {
    std::size_t slash = text.find('/', pos);
    std::size_t end = slash == std::string::npos ? text.size() : slash;
    std::string part = text.substr(pos, end - pos);
    bool first = result.empty() && pos == 0;
    if (!part.empty() && part != "." && part != ".." && resolving) {
      std::string here = first ? part : result + "/" + part;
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
