#include "base/ordered_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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
    // The destructor waits too: these run before it returns.
    for (int i = 101; i <= 110; ++i) jobs.Add([&order, i] { order.push_back(i); });
  }
  ASSERT_EQ(order.size(), 110u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i + 1));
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
