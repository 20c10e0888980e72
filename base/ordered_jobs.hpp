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
  // Blocks until the job that runs now has ended; the jobs not yet started are dropped (a
  // caller that unwinds must not have work run on what it is taking down). Then ends the
  // thread. A caller that wants every job done waits for them first (WaitForAll).
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Never blocks. Whether a waiting side looks again for a while before it sleeps (the
  // default), for handing over often: that pays only where each thread has a processor of its
  // own; on fewer, the looking takes the processor from the thread it waits for.
  void AllowSpinning(bool allowed) { spinning_.store(allowed, std::memory_order_relaxed); }

  // Never blocks but to start the thread (the first time): queues job and returns its ticket,
  // which counts the jobs from 1. Where no thread can be started (a limit on threads or
  // processes), the job and every later one run at once on the calling thread instead, with
  // the same results.
  uint64_t Add(std::function<void()> job);
  // Blocks until the job of ticket and all before it have run. Rethrows, once, the first
  // exception a job threw; the jobs after it are dropped.
  void WaitFor(uint64_t ticket);
  // Never blocks, changes nothing. Whether the job of ticket and all before it have run.
  bool Done(uint64_t ticket) const { return done_.load(std::memory_order_acquire) >= ticket; }
  // The same for every job given.
  void WaitForAll() { WaitFor(added_); }
  // Never blocks, changes nothing. True once the object is being taken down: a job that runs
  // long may end early.
  bool Stopping() const { return stopping_.load(std::memory_order_acquire); }

 private:
  void Work();
  // Runs one job (on the thread, or on the caller's where none could start) and counts it
  // done; a job's exception is kept for WaitFor and drops the jobs queued after it.
  void RunOne(std::function<void()>& job);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  uint64_t added_ = 0;
  std::atomic<uint64_t> queued_{0};  // added_, for a look without the lock
  std::atomic<uint64_t> done_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> spinning_{true};
  bool on_caller_ = false;  // no thread could start: the jobs run in Add
  uint64_t taken_ = 0;      // jobs taken from the queue or dropped, by the thread
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};  // failure_ is set
  std::thread thread_;               // last: it ends before the members it uses
};

}  // namespace pc
