// The processors the process may use: the counts the system gives, and on
// Linux the control group's CPU quota read from the kernel's texts.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"
#ifndef _WIN32
#include "platform/cgroup_cpu.h"
#endif

namespace {

// Natively and under Wine: at least one, never more than the machine has,
// and the quota (where there is one) never raises the mask's count.
TEST(Processors, TheCountsStayWithinTheMachine) {
  const unsigned machine = std::thread::hardware_concurrency();
  const unsigned affinity = platform::AffinityProcessors();
  const unsigned usable = platform::UsableProcessors();
  EXPECT_GE(affinity, 1u);
  EXPECT_GE(usable, 1u);
  EXPECT_LE(usable, affinity);
  if (machine) {
    EXPECT_LE(affinity, machine);
  }
  const unsigned quota = platform::QuotaProcessors();
  if (quota) {
    EXPECT_LE(usable, quota);
  }
}

#ifndef _WIN32

TEST(CgroupQuota, CpuMaxTexts) {
  struct Case {
    const char* text;
    unsigned processors;  // 0: no quota
  } cases[] = {
      {"max 100000\n", 0},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},
      {"100000 100000\n", 1},
      {"50000 100000\n", 1},
      {"1000 100000", 1},
      {"400000\t100000 \n", 4},
      {"", 0},
      {"max\n", 0},
      {"200000\n", 0},
      {"200000 0\n", 0},
      {"200000 100000 7\n", 0},
      {"-200000 100000\n", 0},
      {"2e5 100000\n", 0},
      {"maximum 100000\n", 0},
      {"200000 100000x\n", 0},
      {"99999999999999999999 1\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ProcessorsOfCpuMax(c.text), c.processors) << '"' << c.text << '"';
  EXPECT_EQ(platform::ProcessorsOfCpuMax(nullptr), 0u);
}

TEST(CgroupQuota, CfsQuotaTexts) {
  struct Case {
    const char* quota;
    const char* period;
    unsigned processors;
  } cases[] = {
      {"-1\n", "100000\n", 0}, {"250000\n", "100000\n", 3}, {"100000\n", "100000\n", 1}, {"20000\n", "100000\n", 1},
      {"100000\n", "0\n", 0},  {"abc\n", "100000\n", 0},    {"100000\n", "\n", 0},       {"100000 5\n", "100000\n", 0},
      {"-5\n", "100000\n", 0}, {"300000", "100000", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ProcessorsOfCfsQuota(c.quota, c.period), c.processors) << c.quota << " / " << c.period;
}

TEST(CgroupQuota, TheCpuControllersLine) {
  struct Case {
    const char* procSelfCgroup;
    int version;
    const char* path;
  } cases[] = {
      {"0::/user.slice/user-1000.slice/session-2.scope\n", 2, "/user.slice/user-1000.slice/session-2.scope"},
      {"0::/\n", 2, "/"},
      // Hybrid: the cpu controller on its v1 hierarchy, the unified one empty of it.
      {"12:pids:/a\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/x\n0::/y\n", 1, "/docker/abc"},
      {"0::/y\n3:cpuacct,cpu:/k\n", 1, "/k"},
      // cpuset and cpuacct are other controllers.
      {"3:cpuset:/a\n2:cpuacct:/b\n0::/c\n", 2, "/c"},
      {"3:cpuset:/a\n2:cpuacct:/b\n", 0, ""},
      {"", 0, ""},
      {"garbage without colons\n", 0, ""},
      {"0::relative\n", 0, ""},
      {"0::/last-line-without-newline", 2, "/last-line-without-newline"},
  };
  for (const Case& c : cases) {
    const platform::CpuCgroup found = platform::FindCpuCgroup(c.procSelfCgroup);
    EXPECT_EQ(found.version, c.version) << c.procSelfCgroup;
    if (c.version) {
      EXPECT_STREQ(found.path, c.path) << c.procSelfCgroup;
    }
  }
}

// A cgroup folder tree under a scratch root, and what each process's
// /proc/self/cgroup text makes of it.
struct TreeCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> files;  // path below the root, content
  std::vector<std::pair<const char*, unsigned>> quotas;    // /proc/self/cgroup text, processors (0: none)
};

void PutFile(const std::string& root, const std::string& relative, const std::string& content) {
  const std::string path = root + "/" + relative;
  for (std::size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    if (!testing_support::FileExists(path.substr(0, slash))) testing_support::MakeDir(path.substr(0, slash));
  testing_support::WriteFile(path, content);
}

TEST(CgroupTree, TheSmallestQuotaFromTheGroupUpToTheRoot) {
  const TreeCase cases[] = {
      {"v2, a quota above the group's own",
       {{"cpu.max", "max 100000\n"},
        {"a/cpu.max", "300000 100000\n"},
        {"a/b/cpu.max", "max 100000\n"},
        {"a/b/c/cpu.max", "600000 100000\n"}},
       {{"0::/a/b/c\n", 3}, {"0::/a/b\n", 3}, {"0::/\n", 0}, {"0::/elsewhere\n", 0}}},
      {"v2, the middle group the smallest",
       {{"a/cpu.max", "300000 100000\n"}, {"a/b/cpu.max", "150000 100000\n"}, {"a/b/c/cpu.max", "max 100000\n"}},
       {{"0::/a/b/c\n", 2}, {"0::/a\n", 3}}},
      // A container that mounts its own group as the hierarchy's root.
      {"v2, the group missing below the root",
       {{"cpu.max", "250000 100000\n"}},
       {{"0::/kubepods/pod1/container\n", 3}}},
      // The unified hierarchy's files are not the cpu controller's when v1 holds it.
      {"v1 in cpu,cpuacct",
       {{"cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n"},
        {"cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"},
        {"cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {"docker/abc/cpu.max", "100000 100000\n"}},
       {{"4:cpu,cpuacct:/docker/abc\n0::/docker/abc\n", 2}, {"4:cpu,cpuacct:/\n", 0}}},
      // The cpu folder first; a quota without its period says nothing.
      {"v1 in cpu, without a period",
       {{"cpu/docker/abc/cpu.cfs_quota_us", "100000\n"},
        {"cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n"},
        {"cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       {{"4:cpu,cpuacct:/docker/abc\n", 0}}},
  };
  for (const TreeCase& c : cases) {
    testing_support::ScratchDir scratch;
    for (const auto& file : c.files) PutFile(scratch.path(), file.first, file.second);
    for (const auto& quota : c.quotas)
      EXPECT_EQ(platform::CgroupQuotaProcessors(quota.first, scratch.path().c_str()), quota.second)
          << c.what << ": " << quota.first;
  }
}

#endif

}  // namespace
