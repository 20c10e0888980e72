// The processors a process may use, where Linux shows them: its affinity, and the quotas of
// its cgroups.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>

#include "host/processors.hpp"
#include "host/processors_linux.hpp"
#include "tests/temp_dir.hpp"

namespace pc {
namespace {

// taskset -c N gives a process one processor, whatever the machine has; the count follows it.
TEST(UsableProcessors, FollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  const auto allowed = static_cast<unsigned>(CPU_COUNT(&before));
  EXPECT_LE(UsableProcessors(), allowed);
  EXPECT_GE(UsableProcessors(), 1u);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned on_one = UsableProcessors();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(on_one, 1u);
}

// The quota is the smallest on the way up to the hierarchy's root, for a cgroup path with or
// without a leading "/" (a path without any "/" once made the walk up never end), in both
// cgroup versions; lines that say nothing of the processor give none.
TEST(CgroupQuotaOf, TheSmallestQuotaOnTheWayUp) {
  testing::TempDir dir;
  std::filesystem::create_directories("v2/outer/inner");
  std::filesystem::create_directories("v2/cpu,cpuacct/job");
  testing::WriteFile("v2/cpu.max", "max 100000\n");
  testing::WriteFile("v2/outer/cpu.max", "150000 100000\n");
  testing::WriteFile("v2/outer/inner/cpu.max", "max 100000\n");
  testing::WriteFile("v2/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n");
  testing::WriteFile("v2/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n");
  const std::string root = "v2";
  struct Case {
    const char* groups;
    double quota;
  } cases[] = {
      {"0::/outer/inner\n", 1.5},
      {"0::outer/inner\n", 1.5},
      {"0::outer\n", 1.5},
      {"0::inner\n", 0},
      {"0::\n", 0},
      {"0::/\n", 0},
      {"4:cpu,cpuacct:/job\n", 2.5},
      {"4:cpu,cpuacct:job\n", 2.5},
      {"4:memory:/outer\n", 0},
      {"no colons here\n:\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CgroupQuotaOf(c.groups, root), c.quota) << c.groups;
}

}  // namespace
}  // namespace pc
