// The processors a Linux process may use: its affinity mask and its control
// group's CPU quota.
#include <sched.h>

#include <cerrno>

#include "platform/cgroup_cpu.h"
#include "platform/platform.h"

namespace platform {

unsigned AffinityProcessors() {
  // The mask is as wide as the kernel's count of possible processors, which
  // can exceed a plain cpu_set_t: widen until it fits.
  for (int processors = 1024; processors <= (1 << 18); processors *= 4) {
    cpu_set_t* set = CPU_ALLOC(static_cast<size_t>(processors));
    if (!set) return 0;
    const size_t size = CPU_ALLOC_SIZE(static_cast<size_t>(processors));
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(count);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

unsigned QuotaProcessors() {
  // A process's line for each hierarchy; a few hundred bytes in practice.
  char text[8192];
  if (!ReadSmallFile("/proc/self/cgroup", text, sizeof text)) return 0;
  return CgroupQuotaProcessors(text, "/sys/fs/cgroup");
}

}  // namespace platform
