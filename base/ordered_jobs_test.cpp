#include "base/ordered_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pc {
namespace {

TEST(OrderedJobs, RunsTheJobsInTheirOrderAndWaitsForThem) {
  std::vector<int> order;
  std::atomic<int> ran{0};
  uint64_t third = 0;
  {
    OrderedJobs jobs;
    for (int i = 1; i <= 100; ++i) {
      uint64_t ticket = jobs.Add([&order, &ran, i] {
        order.push_back(i);
        ++ran;
      });
      if (i == 3) third = ticket;
    }
    jobs.WaitFor(third);
    EXPECT_TRUE(jobs.Done(third));
    EXPECT_GE(ran.load(), 3);
    jobs.WaitForAll();
    EXPECT_EQ(order.size(), 100u);
  }
  ASSERT_EQ(order.size(), 100u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i + 1));
}

// A caller that unwinds takes its jobs down with it: the running one ends, the queued ones
// never run (they would read what the caller is giving back). On threads that must not spin
// too (fewer processors than threads).
TEST(OrderedJobs, TheDestructorEndsTheRunningJobAndDropsTheQueuedOnes) {
  for (bool spinning : {true, false}) {
    std::atomic<int> ran{0};
    std::atomic<bool> running{false};
    {
      OrderedJobs jobs;
      jobs.AllowSpinning(spinning);
      jobs.Add([&] {
        running = true;
        while (!jobs.Stopping()) std::this_thread::yield();
        ++ran;
      });
      for (int i = 0; i < 10; ++i) jobs.Add([&] { ++ran; });
      while (!running) std::this_thread::yield();
    }
    EXPECT_EQ(ran.load(), 1) << (spinning ? "spinning" : "sleeping");
  }
}

TEST(OrderedJobs, AFailedJobIsRethrownOnceAndTheJobsAfterItAreDropped) {
  OrderedJobs jobs;
  int ran = 0;
  jobs.Add([&] { ++ran; });
  uint64_t failing = jobs.Add([] { throw std::runtime_error("job failed"); });
  uint64_t after = jobs.Add([&] { ++ran; });
  EXPECT_THROW(jobs.WaitFor(after), std::runtime_error);
  EXPECT_TRUE(jobs.Done(failing));
  EXPECT_NO_THROW(jobs.WaitForAll());
  EXPECT_EQ(ran, 1);
  // The thread goes on with the jobs given later.
  jobs.Add([&] { ++ran; });
  jobs.WaitForAll();
  EXPECT_EQ(ran, 2);
}

TEST(OrderedJobs, NoJobNoThread) {
  OrderedJobs jobs;
  EXPECT_NO_THROW(jobs.WaitForAll());
  EXPECT_TRUE(jobs.Done(0));
}

}  // namespace
}  // namespace pc
