// The CPU quota of a Linux control group, in whole processors. The texts are
// those of the kernel's files; reading them is left to the caller, except in
// CgroupQuotaProcessors, which reads below a root it is given.
#pragma once

#include <cstddef>

namespace platform {

// A small kernel file, whole, terminated, into `out` of `size` bytes; false
// when it is missing or does not fit.
bool ReadSmallFile(const char* path, char* out, std::size_t size);

// The processors a quota of `quota` microseconds per `period` allows: the
// ceiling of their ratio, at least 1. 0 for no quota and for text that does
// not parse.
// cgroup v2 cpu.max: "QUOTA PERIOD" or "max PERIOD".
unsigned ProcessorsOfCpuMax(const char* cpuMax);
// cgroup v1 cpu.cfs_quota_us ("-1": none) and cpu.cfs_period_us.
unsigned ProcessorsOfCfsQuota(const char* quota, const char* period);

// Where /proc/self/cgroup puts the process for the cpu controller: its own
// line on cgroup v1, else the unified line ("0::PATH") on v2.
struct CpuCgroup {
  int version;      // 1 or 2; 0: no line for the cpu controller
  char path[4096];  // the cgroup's path below the hierarchy's root, "/..."
};
CpuCgroup FindCpuCgroup(const char* procSelfCgroup);

// The smallest quota on the process's cgroup and every cgroup above it,
// below `root` (the kernel's is /sys/fs/cgroup; v1 looks in its cpu or
// cpu,cpuacct folder). A path that is not there (a container that mounts
// its own group as the root) passes on to the folders that are. 0: no quota.
unsigned CgroupQuotaProcessors(const char* procSelfCgroup, const char* root);

}  // namespace platform
