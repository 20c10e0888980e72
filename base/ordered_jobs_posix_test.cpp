// Jobs where no thread can start: a POSIX host's process limit shows it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "base/ordered_jobs.hpp"

namespace pc {
namespace {

constexpr int kNoLimitHere = 77;

// In a child that may start no thread (RLIMIT_NPROC 0, as a user other than root, whom the
// limit does not bind): the jobs run on the calling thread, in order, and a failure is still
// rethrown once by WaitFor.
int RunJobsWithoutThreads() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kNoLimitHere;
  rlimit none{0, 0};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) return kNoLimitHere;
  try {
    std::thread probe([] {});
    probe.join();
    return kNoLimitHere;  // the limit does not hold here
  } catch (const std::system_error&) {
  }
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> order;
  bool elsewhere = false;
  OrderedJobs jobs;
  for (int i = 1; i <= 5; ++i)
    jobs.Add([&, i] {
      order.push_back(i);
      elsewhere |= std::this_thread::get_id() != caller;
    });
  jobs.WaitForAll();
  uint64_t failing = jobs.Add([] { throw 1; });
  bool rethrown = false;
  try {
    jobs.WaitFor(failing);
  } catch (int) {
    rethrown = true;
  }
  bool once = true;
  try {
    jobs.WaitForAll();
  } catch (...) {
    once = false;
  }
  return order == std::vector<int>{1, 2, 3, 4, 5} && !elsewhere && rethrown && once ? 0 : 1;
}

TEST(OrderedJobs, WithoutAThreadTheJobsRunOnTheCaller) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(RunJobsWithoutThreads());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoLimitHere) GTEST_SKIP() << "no process limit binds here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace pc
