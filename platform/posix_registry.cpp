#include "platform/posix_registry.h"

#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/posix_paths.h"
#include "platform/wine_reg_text.h"

namespace platform {

namespace {

// "[Software\\Veldrane]" holds each backslash doubled.
std::string SectionName(const std::string& key) {
  std::string out;
  for (char c : key) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

// The key text of a line "[...] stamp", or "" for other lines.
std::string SectionOf(const std::string& line) {
  if (line.empty() || line[0] != '[') return "";
  std::size_t close = line.find(']');
  return close == std::string::npos ? "" : line.substr(1, close - 1);
}

// Parses `"name"=` at the start of a line; returns the offset after '='.
std::size_t ValueNameEnd(const std::string& line, const char* name) {
  std::string quoted = std::string("\"") + name + "\"=";
  if (line.size() < quoted.size() || strncasecmp(line.c_str(), quoted.c_str(), quoted.size()) != 0)
    return std::string::npos;
  return quoted.size();
}

bool ReadLines(const std::string& file, std::vector<std::string>* lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines->push_back(line);
  return true;
}

// The folder that holds `file`, as the system names it.
std::string FolderOf(const std::string& file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Replaces the file with the lines, atomically and durably: a temporary file
// beside it, synced, renamed over it, and the folder synced, so that a power
// cut leaves the old registry or the new one, whole.
bool SaveLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  const std::string temporary = file + ".th2tmp";
  struct stat before;
  const bool existed = lstat(temporary.c_str(), &before) == 0;
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  if (!existed) TellDiskWatch(DiskChange::kCreate, temporary.c_str());
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && SyncFile(out);
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    if (std::remove(temporary.c_str()) == 0) TellDiskWatch(DiskChange::kRemove, temporary.c_str());
    return false;
  }
  TellDiskWatch(DiskChange::kRename, temporary.c_str(), file.c_str());
  return SyncMappedFolder(FolderOf(file));
}

std::vector<std::string> CandidateKeys(const std::string& key, bool wow64First) {
  std::vector<std::string> keys;
  const char prefix[] = "Software\\";
  bool software = strncasecmp(key.c_str(), prefix, sizeof prefix - 1) == 0;
  std::string redirected = software ? std::string(prefix) + "Wow6432Node\\" + key.substr(sizeof prefix - 1) : "";
  if (software && wow64First) keys.push_back(redirected);
  keys.push_back(key);
  return keys;
}

bool IsWin64Prefix(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.rfind("#arch=win64", 0) == 0) return true;
  return false;
}

}  // namespace

bool WineServerRunning(const std::string& prefix) {
  struct stat info;
  if (stat(prefix.c_str(), &info) != 0) return false;
  char path[sizeof(sockaddr_un::sun_path)];
  std::snprintf(path, sizeof path, "/tmp/.wine-%u/server-%llx-%llx/socket", static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino));
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return true;  // cannot tell: assume the worst
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, strnlen(path, sizeof address.sun_path - 1));
  bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

bool ReadRegFile(const std::string& file, const char* key, const char* value, std::string* out) {
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  for (const std::string& candidate : CandidateKeys(key, true)) {
    std::string section = SectionName(candidate);
    bool inside = false;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '[') {
        inside = strcasecmp(SectionOf(line).c_str(), section.c_str()) == 0;
        continue;
      }
      if (!inside) continue;
      std::size_t at = ValueNameEnd(line, value);
      if (at != std::string::npos && UnescapeRegString(line, at, out)) return true;
    }
  }
  return false;
}

bool WriteRegFile(const std::string& file, const char* key, const char* value, const std::string& data) {
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  std::string section = SectionName(CandidateKeys(key, IsWin64Prefix(lines)).front());
  std::string quoted;
  if (!EscapeRegString(data, &quoted)) return false;
  std::string entry = std::string("\"") + value + "\"=" + quoted;

  // Find the key's section, then the value inside it, or where to add it.
  std::size_t sectionLine = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (strcasecmp(SectionOf(lines[i]).c_str(), section.c_str()) == 0) sectionLine = i;
  if (sectionLine == lines.size()) {
    lines.push_back("");
    lines.push_back("[" + section + "] " + std::to_string(static_cast<long long>(std::time(nullptr))));
    lines.push_back(entry);
  } else {
    std::size_t end = sectionLine + 1;
    bool replaced = false;
    for (; end < lines.size() && !(lines[end].empty() || lines[end][0] == '['); ++end) {
      if (ValueNameEnd(lines[end], value) != std::string::npos) {
        lines[end] = entry;
        replaced = true;
      }
    }
    if (!replaced) lines.insert(lines.begin() + static_cast<long>(end), entry);
  }

  return SaveLines(file, lines);
}

bool DeleteRegFileValue(const std::string& file, const char* key, const char* value) {
  std::vector<std::string> lines;
  struct stat info;
  if (stat(file.c_str(), &info) != 0 && errno == ENOENT) return true;  // no registry, no value
  if (!ReadLines(file, &lines)) return false;
  bool removed = false;
  for (const std::string& candidate : CandidateKeys(key, IsWin64Prefix(lines))) {
    std::string section = SectionName(candidate);
    bool inside = false;
    for (std::size_t i = 0; i < lines.size();) {
      if (!lines[i].empty() && lines[i][0] == '[')
        inside = strcasecmp(SectionOf(lines[i]).c_str(), section.c_str()) == 0;
      if (inside && ValueNameEnd(lines[i], value) != std::string::npos) {
        lines.erase(lines.begin() + static_cast<long>(i));
        removed = true;
        continue;
      }
      ++i;
    }
  }
  return !removed || SaveLines(file, lines);
}

bool RegistryReadString(const char* key, const char* value, char* buffer, uint32_t size) {
  std::string found;
  if (size == 0 || !ReadRegFile(WinePrefixFolder() + "/system.reg", key, value, &found)) return false;
  std::size_t n = found.size() < size - 1 ? found.size() : size - 1;
  std::memcpy(buffer, found.data(), n);
  buffer[n] = '\0';
  return true;
}

// Only while no wineserver runs for the prefix: a running server keeps the
// registry in memory and writes it back over any change made to the file.
bool RegistryWriteString(const char* key, const char* value, const char* data, uint32_t size) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  std::string text(data, strnlen(data, size));
  return WriteRegFile(prefix + "/system.reg", key, value, text);
}

bool RegistryDeleteValue(const char* key, const char* value) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  return DeleteRegFileValue(prefix + "/system.reg", key, value);
}

bool RegistryFormOfPath(const char* path, char* out, uint32_t size) {
  const std::string windows = WindowsFormOfPath(path);
  if (size == 0 || windows.size() >= size) return false;
  std::memcpy(out, windows.c_str(), windows.size() + 1);
  return true;
}

}  // namespace platform
