// The processors a process may use, where Linux shows them: its affinity.
#include <gtest/gtest.h>
#include <sched.h>

#include "host/processors.hpp"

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

}  // namespace
}  // namespace pc
