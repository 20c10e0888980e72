#include "base/ordered_jobs.hpp"

#include <system_error>
#include <utility>

namespace pc {
namespace {

// How long a waiting side looks again before it sleeps (some milliseconds), where it may:
// handing a block from one thread to the other comes often, and waking a sleeping thread
// takes longer than a block's work. It looks without a system call first, then gives way to
// other threads.
constexpr int kBusySpins = 50000;
constexpr int kYieldingSpins = 2000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// True as soon as ready() is; false when it was not within the spins (none unless spin).
template <typename Ready>
bool SpinUntil(bool spin, Ready&& ready) {
  if (!spin) return false;
  for (int i = 0; i < kBusySpins; ++i) {
    if (ready()) return true;
    Relax();
  }
  for (int i = 0; i < kYieldingSpins; ++i) {
    if (ready()) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace

OrderedJobs::~OrderedJobs() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true, std::memory_order_release);
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t OrderedJobs::Add(std::function<void()> job) {
  if (on_caller_) {
    const uint64_t ticket = ++added_;
    queued_.store(ticket, std::memory_order_release);
    RunOne(job);
    return ticket;
  }
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
    ticket = ++added_;
    queued_.store(ticket, std::memory_order_release);
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: this job, the only one queued, and every later one run here.
      on_caller_ = true;
      std::function<void()> first;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        first = std::move(queue_.front());
        queue_.pop_front();
      }
      RunOne(first);
      return ticket;
    }
  }
  changed_.notify_all();
  return ticket;
}

void OrderedJobs::WaitFor(uint64_t ticket) {
  SpinUntil(spinning_.load(std::memory_order_relaxed),
            [&] { return done_.load(std::memory_order_acquire) >= ticket || failed_.load(); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_.load() >= ticket || failure_; });
  if (failure_) {
    failed_.store(false);
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

void OrderedJobs::Work() {
  for (;;) {
    // taken_ changes only on this thread (and under the lock): read here without it.
    SpinUntil(spinning_.load(std::memory_order_relaxed),
              [&] { return queued_.load(std::memory_order_acquire) > taken_ || Stopping(); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || Stopping(); });
    if (Stopping()) return;  // what is left was dropped
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    ++taken_;
    lock.unlock();
    RunOne(job);
  }
}

void OrderedJobs::RunOne(std::function<void()>& job) {
  std::exception_ptr thrown;
  try {
    job();
  } catch (...) {
    thrown = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t done = done_.load() + 1;
  if (thrown) {
    // What comes after a failed job would see a state it did not expect: drop it.
    failure_ = thrown;
    failed_.store(true);
    done += queue_.size();
    taken_ += queue_.size();
    queue_.clear();
  }
  done_.store(done, std::memory_order_release);
  changed_.notify_all();
}

}  // namespace pc
