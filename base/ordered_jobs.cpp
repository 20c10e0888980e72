#include "base/ordered_jobs.hpp"

#include <utility>

namespace pc {
namespace {

// How long a waiting side looks again before it sleeps (some milliseconds): handing a block
// from one thread to the other comes often, and waking a sleeping thread takes longer than a
// block's work. It looks without a system call first, then gives way to other threads.
constexpr int kBusySpins = 50000;
constexpr int kYieldingSpins = 2000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <typename Ready>
bool SpinUntil(Ready&& ready) {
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
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t OrderedJobs::Add(std::function<void()> job) {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
    ticket = ++added_;
    queued_.store(ticket, std::memory_order_release);
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  changed_.notify_all();
  return ticket;
}

void OrderedJobs::WaitFor(uint64_t ticket) {
  SpinUntil([&] { return done_.load(std::memory_order_acquire) >= ticket || failed_.load(); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_.load() >= ticket || failure_; });
  if (failure_) {
    failed_.store(false);
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

void OrderedJobs::Work() {
  uint64_t started = 0;
  for (;;) {
    SpinUntil([&] { return queued_.load(std::memory_order_acquire) > started; });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;  // stopping, nothing left
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    ++started;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      job();
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    uint64_t done = done_.load() + 1;
    if (thrown) {
      // What comes after a failed job would see a state it did not expect: drop it.
      failure_ = thrown;
      failed_.store(true);
      done += queue_.size();
      started += queue_.size();
      queue_.clear();
    }
    done_.store(done, std::memory_order_release);
    changed_.notify_all();
  }
}

}  // namespace pc
