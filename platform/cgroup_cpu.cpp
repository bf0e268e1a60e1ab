#include "platform/cgroup_cpu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Far beyond any machine, and small enough that quota + period cannot overflow.
constexpr uint64_t kLargestNumber = 1000000000000000ull;
constexpr unsigned kMostProcessors = 1u << 16;

bool ReadNumber(const char** text, uint64_t* value) {
  const char* p = *text;
  uint64_t n = 0;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > kLargestNumber) return false;
  }
  *text = p;
  *value = n;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// At least one blank, then the rest.
bool SkipBlanks(const char** text) {
  if (!IsBlank(**text)) return false;
  while (IsBlank(**text)) ++*text;
  return true;
}

// Nothing but the line's end (the kernel ends its files with a newline).
bool AtEnd(const char* text) {
  while (IsBlank(*text) || *text == '\n' || *text == '\r') ++text;
  return *text == 0;
}

unsigned ProcessorsOf(uint64_t quota, uint64_t period) {
  if (period == 0) return 0;
  const uint64_t processors = (quota + period - 1) / period;
  if (processors < 1) return 1;
  return processors < kMostProcessors ? static_cast<unsigned>(processors) : kMostProcessors;
}

// A number alone on its line.
bool ReadWholeNumber(const char* text, uint64_t* value) { return text && ReadNumber(&text, value) && AtEnd(text); }

bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Room for a root, a cgroup's path and a file name.
constexpr size_t kFolderBytes = 2 * sizeof(CpuCgroup::path);

// `first` and `second` end to end; false when they do not fit.
bool Join(char (&out)[kFolderBytes], const char* first, const char* second) {
  const int length = std::snprintf(out, sizeof out, "%s%s", first, second);
  return length >= 0 && static_cast<size_t>(length) < sizeof out;
}

// The quota set on one cgroup folder; 0 when there is none or no file says.
unsigned QuotaOfFolder(int version, const char* folder) {
  char file[kFolderBytes];
  char text[128];
  if (version == 2)
    return Join(file, folder, "/cpu.max") && ReadSmallFile(file, text, sizeof text) ? ProcessorsOfCpuMax(text) : 0;
  char period[128];
  if (!Join(file, folder, "/cpu.cfs_quota_us") || !ReadSmallFile(file, text, sizeof text)) return 0;
  if (!Join(file, folder, "/cpu.cfs_period_us") || !ReadSmallFile(file, period, sizeof period)) return 0;
  return ProcessorsOfCfsQuota(text, period);
}

}  // namespace

bool ReadSmallFile(const char* path, char* out, size_t size) {
  if (size == 0) return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t used = 0;
  ssize_t got = 0;
  while (used + 1 < size && (got = read(fd, out + used, size - 1 - used)) > 0) used += static_cast<size_t>(got);
  char extra = 0;
  const bool whole = got == 0 || (got > 0 && read(fd, &extra, 1) == 0);
  close(fd);
  out[used] = 0;
  return whole;
}

unsigned ProcessorsOfCpuMax(const char* cpuMax) {
  if (!cpuMax) return 0;
  const char* p = cpuMax;
  const bool unlimited = std::strncmp(p, "max", 3) == 0;
  uint64_t quota = 0, period = 0;
  if (unlimited) {
    p += 3;
  } else if (!ReadNumber(&p, &quota)) {
    return 0;
  }
  if (!SkipBlanks(&p) || !ReadNumber(&p, &period) || !AtEnd(p)) return 0;
  return unlimited ? 0 : ProcessorsOf(quota, period);
}

unsigned ProcessorsOfCfsQuota(const char* quota, const char* period) {
  if (!quota) return 0;
  uint64_t us = 0, periodUs = 0;
  if (quota[0] == '-') return 0;  // -1: no quota
  if (!ReadWholeNumber(quota, &us) || !ReadWholeNumber(period, &periodUs)) return 0;
  return ProcessorsOf(us, periodUs);
}

CpuCgroup FindCpuCgroup(const char* procSelfCgroup) {
  CpuCgroup found{};
  CpuCgroup unified{};
  for (const char* line = procSelfCgroup; line && *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const char* firstColon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(end - line)));
    const char* controllers = firstColon ? firstColon + 1 : end;
    const char* secondColon =
        firstColon ? static_cast<const char*>(std::memchr(controllers, ':', static_cast<size_t>(end - controllers)))
                   : nullptr;
    if (secondColon) {
      const char* path = secondColon + 1;
      const size_t pathLength = static_cast<size_t>(end - path);
      const bool fits = pathLength > 0 && path[0] == '/' && pathLength < sizeof found.path;
      bool hasCpu = false;
      for (const char* name = controllers; name < secondColon;) {
        const char* comma = static_cast<const char*>(std::memchr(name, ',', static_cast<size_t>(secondColon - name)));
        const char* nameEnd = comma ? comma : secondColon;
        if (nameEnd - name == 3 && std::strncmp(name, "cpu", 3) == 0) hasCpu = true;
        name = nameEnd + 1;
      }
      const bool isUnified = controllers == secondColon && firstColon - line == 1 && line[0] == '0';
      CpuCgroup* target = hasCpu ? &found : isUnified ? &unified : nullptr;
      if (target && fits) {
        target->version = hasCpu ? 1 : 2;
        std::memcpy(target->path, path, pathLength);
        target->path[pathLength] = 0;
      }
    }
    line = *end ? end + 1 : end;
  }
  // The cpu controller sits on one hierarchy only: a v1 line for it wins
  // over the unified one, which then holds the other controllers.
  return found.version ? found : unified;
}

unsigned CgroupQuotaProcessors(const char* procSelfCgroup, const char* root) {
  CpuCgroup group = FindCpuCgroup(procSelfCgroup);
  if (!group.version) return 0;
  char base[kFolderBytes];
  if (group.version == 2) {
    if (!Join(base, root, "")) return 0;
  } else {
    if (!Join(base, root, "/cpu")) return 0;
    if (!IsFolder(base) && !Join(base, root, "/cpu,cpuacct")) return 0;
  }
  char folder[kFolderBytes];
  unsigned smallest = 0;
  // From the process's own group up to the hierarchy's root: a quota above
  // limits every group below it.
  for (;;) {
    if (!Join(folder, base, std::strcmp(group.path, "/") == 0 ? "" : group.path)) return 0;
    const unsigned quota = QuotaOfFolder(group.version, folder);
    if (quota && (!smallest || quota < smallest)) smallest = quota;
    char* slash = std::strrchr(group.path, '/');
    if (!slash || slash == group.path) {
      if (group.path[1] == 0) break;
      group.path[1] = 0;  // the root itself comes last
    } else {
      *slash = 0;
    }
  }
  return smallest;
}

}  // namespace platform
