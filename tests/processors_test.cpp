// The processors the programs compute with: the affinity mask, and the CPU quota of the
// process's cgroup and its ancestors, in cgroup v2 and v1 file systems laid out in a folder.
#include <gtest/gtest.h>

#include <sched.h>

#include <map>
#include <string>

#include "files.h"
#include "processors.h"

namespace {

TEST(Processors, TheCgroupQuotaIsTheSmallestAlongThePathRoundedUp) {
  struct Case {
    const char* name;
    const char* self;                          // /proc/self/cgroup
    std::map<std::string, std::string> files;  // under the cgroup root
    int processors;
  };
  const Case cases[] = {
      {"v2, no quota", "0::/user.slice/app\n", {{"user.slice/app/cpu.max", "max 100000\n"}}, 0},
      {"v2, two and a half", "0::/app\n", {{"app/cpu.max", "250000 100000\n"}}, 3},
      {"v2, a parent's is smaller", "0::/a/b\n",
       {{"a/b/cpu.max", "800000 100000\n"}, {"a/cpu.max", "200000 100000\n"}}, 2},
      {"v2, less than one", "0::/a\n", {{"a/cpu.max", "10000 100000\n"}}, 1},
      {"v2, the root's own", "0::/\n", {{"cpu.max", "300000 100000\n"}}, 3},
      {"v1, cpu and cpuacct together", "12:memory:/x\n4:cpu,cpuacct:/docker/c\n",
       {{"cpu,cpuacct/docker/c/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/docker/c/cpu.cfs_period_us", "100000\n"},
        {"cpu,cpuacct/docker/cpu.cfs_quota_us", "150000\n"}, {"cpu,cpuacct/docker/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1, cpu alone", "3:cpu:/j\n",
       {{"cpu/j/cpu.cfs_quota_us", "400000\n"}, {"cpu/j/cpu.cfs_period_us", "100000\n"}}, 4},
      {"v1, no cpu controller", "5:memory:/j\n",
       {{"memory/j/cpu.cfs_quota_us", "100000\n"}, {"memory/j/cpu.cfs_period_us", "100000\n"}}, 0},
      {"no files", "0::/gone\n", {}, 0},
      {"nonsense in the files", "0::/a\n", {{"a/cpu.max", "lots 0\n"}}, 0},
      {"a zero period", "0::/a\n", {{"a/cpu.max", "100000 0\n"}}, 0},
      {"a path that climbs out", "0::/../a\n", {{"../a/cpu.max", "100000 100000\n"}}, 0},
      {"lines that are not cgroups", "garbage\n\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::TempDir dir;
    const std::string root = dir / "cgroup";
    for (const auto& [name, text] : c.files) files::write(root + "/" + name, text);
    EXPECT_EQ(cgroup_quota_processors(c.self, root), c.processors);
  }
}

TEST(Processors, TheCountFollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_GE(usable_processors(), 1);
  EXPECT_LE(usable_processors(), CPU_COUNT(&before));
  // This thread alone, held to its first allowed processor.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int held = usable_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(held, 1);
}

}  // namespace
