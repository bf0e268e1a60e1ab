#include "platform/posix_registry.h"

#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
  // The closing quote and '=' are part of the comparison, so the name "Path" does not match a line
  // for "Path2".
  std::string quoted = std::string("\"") + name + "\"=";
  if (line.size() < quoted.size() || strncasecmp(line.c_str(), quoted.c_str(), quoted.size()) != 0)
    return std::string::npos;
  return quoted.size();
}

// The line after the section whose header is lines[header]: a blank line,
// the next header or the end.
std::size_t SectionEnd(const std::vector<std::string>& lines, std::size_t header) {
  std::size_t end = header + 1;
  while (end < lines.size() && !(lines[end].empty() || lines[end][0] == '[')) ++end;
  return end;
}

// Removes the section at lines[header] when it holds no value any more (a
// time stamp is no value), with the blank line that set it apart; a key
// with values or other options stays.
void RemoveSectionIfEmpty(std::vector<std::string>* lines, std::size_t header) {
  const std::size_t end = SectionEnd(*lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if ((*lines)[i].rfind("#time=", 0) != 0) return;
  std::size_t first = header;
  const bool lastOrBeforeBlank = end == lines->size() || (*lines)[end].empty();
  if (first > 0 && (*lines)[first - 1].empty() && lastOrBeforeBlank) --first;
  lines->erase(lines->begin() + static_cast<long>(first), lines->begin() + static_cast<long>(end));
}

bool ReadLines(const std::string& file, std::vector<std::string>* lines) {
  // Binary mode keeps a carriage return as part of its line, so SaveLines writes it back
  // unchanged.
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

// The key a 32-bit program reaches: in a 64-bit prefix its "Software\..."
// is "Software\Wow6432Node\..."; it never sees the 64-bit programs' keys.
std::vector<std::string> CandidateKeys(const std::string& key, bool win64) {
  const char prefix[] = "Software\\";
  bool software = strncasecmp(key.c_str(), prefix, sizeof prefix - 1) == 0;
  if (!software || !win64) return {key};
  return {std::string(prefix) + "Wow6432Node\\" + key.substr(sizeof prefix - 1)};
}

// Wine writes "#arch=" among the first few lines, before any key.
constexpr std::size_t kArchLines = 16;

bool IsWin64Prefix(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size() && i < kArchLines; ++i)
    if (lines[i].rfind("#arch=win64", 0) == 0) return true;
  return false;
}

// Whether a wineserver answers on the socket of its server folder below `base`.
bool ServerAnswers(const std::string& base, const struct stat& prefix) {
  char path[sizeof(sockaddr_un::sun_path)];
  int length =
      std::snprintf(path, sizeof path, "%s/server-%llx-%llx/socket", base.c_str(),
                    static_cast<unsigned long long>(prefix.st_dev), static_cast<unsigned long long>(prefix.st_ino));
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return true;  // cannot tell: assume the worst
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, static_cast<std::size_t>(length));
  bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// Debian's Wine keeps its server folder below /tmp/<name>, the name written
// in the prefix's file "wineserver"; "" when there is no such file or it
// holds anything but one plain name.
std::string DebianServerBase(const std::string& prefix) {
  std::ifstream in(prefix + "/wineserver", std::ios::binary);
  char name[64] = {};
  in.read(name, sizeof name - 1);
  std::string text(name, static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty() || text == "." || text == ".." || text.find_first_of("/\n\r") != std::string::npos) return "";
  return "/tmp/" + text;
}

// The text after `"value"=` in the key's section, as the file has it.
bool ReadRawRegValue(const std::string& file, const char* key, const char* value, std::string* raw) {
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  for (const std::string& candidate : CandidateKeys(key, IsWin64Prefix(lines))) {
    std::string section = SectionName(candidate);
    bool inside = false;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '[') {
        inside = strcasecmp(SectionOf(line).c_str(), section.c_str()) == 0;
        continue;
      }
      std::size_t at = inside ? ValueNameEnd(line, value) : std::string::npos;
      if (at == std::string::npos) continue;
      *raw = line.substr(at);
      return true;
    }
  }
  return false;
}

}  // namespace

bool WineServerRunning(const std::string& prefix) {
  struct stat info;
  if (stat(prefix.c_str(), &info) != 0) return false;
  if (ServerAnswers("/tmp/.wine-" + std::to_string(getuid()), info)) return true;
  const std::string debian = DebianServerBase(prefix);
  return !debian.empty() && ServerAnswers(debian, info);
}

bool RegFileIsWin64(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < kArchLines && std::getline(in, line)) lines.push_back(line);
  return IsWin64Prefix(lines);
}

bool ReadRegFile(const std::string& file, const char* key, const char* value, std::string* out) {
  std::string raw;
  return ReadRawRegValue(file, key, value, &raw) && UnescapeRegString(raw, 0, out);
}

namespace {

// The line of the key's section header, or lines.size().
std::size_t FindSection(const std::vector<std::string>& lines, const std::string& section) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (strcasecmp(SectionOf(lines[i]).c_str(), section.c_str()) == 0) return i;
  return lines.size();
}

// Whether a key below the section's is in the file (the file need not hold
// a section for a key that has no values of its own).
bool HoldsKeys(const std::vector<std::string>& lines, const std::string& section) {
  const std::string below = section + "\\\\";
  for (const std::string& line : lines)
    if (strncasecmp(SectionOf(line).c_str(), below.c_str(), below.size()) == 0) return true;
  return false;
}

std::string NewSectionHeader(const std::string& section) {
  return "[" + section + "] " + std::to_string(static_cast<long long>(std::time(nullptr)));
}

// Sets (or adds) the value's line `"value"=<entry>`, replacing the file atomically.
bool WriteRegEntry(const std::string& file, const char* key, const char* value, const std::string& data) {
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  std::string section = SectionName(CandidateKeys(key, IsWin64Prefix(lines)).front());
  std::string entry = std::string("\"") + value + "\"=" + data;

  // Find the key's section, then the value inside it, or where to add it.
  std::size_t sectionLine = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (strcasecmp(SectionOf(lines[i]).c_str(), section.c_str()) == 0) sectionLine = i;
  if (sectionLine == lines.size()) {
    lines.push_back("");
    lines.push_back(NewSectionHeader(section));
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

}  // namespace

bool WriteRegFile(const std::string& file, const char* key, const char* value, const std::string& data) {
  std::string quoted;
  return EscapeRegString(data, &quoted) && WriteRegEntry(file, key, value, quoted);
}

bool DeleteRegFileValue(const std::string& file, const char* key, const char* value) {
  std::vector<std::string> lines;
  struct stat info;
  if (stat(file.c_str(), &info) != 0 && errno == ENOENT) return true;  // no registry, no value
  if (!ReadLines(file, &lines)) return false;
  bool removed = false;
  std::vector<std::size_t> emptied;  // the headers of the sections a value left
  for (const std::string& candidate : CandidateKeys(key, IsWin64Prefix(lines))) {
    std::string section = SectionName(candidate);
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size();) {
      if (!lines[i].empty() && lines[i][0] == '[')
        header = strcasecmp(SectionOf(lines[i]).c_str(), section.c_str()) == 0 ? i : lines.size();
      if (header < i && ValueNameEnd(lines[i], value) != std::string::npos) {
        lines.erase(lines.begin() + static_cast<long>(i));
        if (emptied.empty() || emptied.back() != header) emptied.push_back(header);
        removed = true;
        continue;
      }
      ++i;
    }
  }
  // A key left without values goes too: it was made for the value. The
  // last first, so that the others' places stay.
  std::sort(emptied.begin(), emptied.end());
  for (std::size_t i = emptied.size(); i-- > 0;) RemoveSectionIfEmpty(&lines, emptied[i]);
  return !removed || SaveLines(file, lines);
}

bool RegistryReadString(const char* key, const char* value, char* buffer, uint32_t size) {
  std::string found;
  // Size zero is refused first, since size - 1 would wrap around. A longer value is cut and still
  // reported as read: with size 8, seven bytes and the terminator are stored.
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
  // The data may fill all of size without a terminator; a zero byte before that ends it.
  std::string text(data, strnlen(data, size));
  return WriteRegFile(prefix + "/system.reg", key, value, text);
}

bool RegistryDeleteValue(const char* key, const char* value) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  return DeleteRegFileValue(prefix + "/system.reg", key, value);
}

RegistryFound RegistryReadValue(const char* key, const char* value, char* text, uint32_t size) {
  std::string raw;
  if (size == 0 || !ReadRawRegValue(WinePrefixFolder() + "/system.reg", key, value, &raw))
    return RegistryFound::kAbsent;
  std::string found;
  if (!raw.empty() && raw[0] == '"') {
    if (!UnescapeRegString(raw, 0, &found) || found.size() >= size) return RegistryFound::kOther;
    std::memcpy(text, found.c_str(), found.size() + 1);
    return RegistryFound::kString;
  }
  const char dword[] = "dword:";
  if (raw.size() != sizeof dword - 1 + 8 || raw.compare(0, sizeof dword - 1, dword) != 0) return RegistryFound::kOther;
  char* end = nullptr;
  const unsigned long number = std::strtoul(raw.c_str() + sizeof dword - 1, &end, 16);
  if (*end != '\0') return RegistryFound::kOther;
  std::snprintf(text, size, "%lu", number);
  return RegistryFound::kNumber;
}

bool RegistryWriteNumber(const char* key, const char* value, uint32_t number) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  char data[16];
  std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(number));
  return WriteRegEntry(prefix + "/system.reg", key, value, data);
}

bool RegistryKeyExists(const char* key) {
  std::vector<std::string> lines;
  if (!ReadLines(WinePrefixFolder() + "/system.reg", &lines)) return false;
  for (const std::string& candidate : CandidateKeys(key, IsWin64Prefix(lines))) {
    const std::string section = SectionName(candidate);
    if (FindSection(lines, section) < lines.size() || HoldsKeys(lines, section)) return true;
  }
  return false;
}

bool RegistryCreateKey(const char* key) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  const std::string file = prefix + "/system.reg";
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  const std::string section = SectionName(CandidateKeys(key, IsWin64Prefix(lines)).front());
  if (FindSection(lines, section) < lines.size()) return true;
  lines.push_back("");
  lines.push_back(NewSectionHeader(section));
  return SaveLines(file, lines);
}

bool RegistryDeleteKey(const char* key) {
  std::string prefix = WinePrefixFolder();
  if (WineServerRunning(prefix)) return false;
  const std::string file = prefix + "/system.reg";
  std::vector<std::string> lines;
  struct stat info;
  if (stat(file.c_str(), &info) != 0 && errno == ENOENT) return true;  // no registry, no key
  if (!ReadLines(file, &lines)) return false;
  const std::string section = SectionName(CandidateKeys(key, IsWin64Prefix(lines)).front());
  if (HoldsKeys(lines, section)) return false;
  const std::size_t header = FindSection(lines, section);
  if (header == lines.size()) return true;
  std::size_t first = header;
  const std::size_t end = SectionEnd(lines, header);
  if (first > 0 && lines[first - 1].empty() && (end == lines.size() || lines[end].empty())) --first;
  lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(end));
  return SaveLines(file, lines);
}

bool RegistryFormOfPath(const char* path, char* out, uint32_t size) {
  const std::string windows = WindowsFormOfPath(path);
  // A path is stored whole or not at all, because a cut one would name another folder. "C:\Games"
  // has 8 characters and needs a size of at least 9.
  if (size == 0 || windows.size() >= size) return false;
  std::memcpy(out, windows.c_str(), windows.size() + 1);
  return true;
}

}  // namespace platform
