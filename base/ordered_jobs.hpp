#pragma once
// Jobs run one after the other on a thread of their own, in the order they were given, while
// the caller goes on with its own work: a pipeline of two stages over the blocks of a file.
// The thread starts with the first job and ends with the object.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace pc {

class OrderedJobs {
 public:
  OrderedJobs() = default;
  // Blocks until the jobs given have run (their exceptions are dropped), then ends the thread.
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Never blocks but to start the thread (the first time): queues job and returns its ticket,
  // which counts the jobs from 1. Throws what starting a thread throws.
  uint64_t Add(std::function<void()> job);
  // Blocks until the job of ticket and all before it have run. Rethrows, once, the first
  // exception a job threw; the jobs after it are dropped.
  void WaitFor(uint64_t ticket);
  // Never blocks, changes nothing. Whether the job of ticket and all before it have run.
  bool Done(uint64_t ticket) const { return done_.load(std::memory_order_acquire) >= ticket; }
  // The same for every job given.
  void WaitForAll() { WaitFor(added_); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  uint64_t added_ = 0;
  std::atomic<uint64_t> queued_{0};  // added_, for a look without the lock
  std::atomic<uint64_t> done_{0};
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};  // failure_ is set
  std::thread thread_;               // last: it ends before the members it uses
};

}  // namespace pc
