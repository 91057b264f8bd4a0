#include "host/work_crew.h"

#include "host/start_threads.h"
#include "host/thread_signals.h"

namespace glem2::host {

WorkCrew::WorkCrew(std::size_t helpers, bool spins) : spin_(spins) {
  start_threads(threads_, helpers, [this] { help(); });
}

WorkCrew::~WorkCrew() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  woken_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Without helpers, the caller does the whole task when it finishes it.
void WorkCrew::start(std::size_t parts, const std::function<void(std::size_t)>& part) {
  started_part_ = &part;
  started_parts_ = parts;
  started_ = 0;
  if (threads_.empty() || parts < 2) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++task_ == 0) ++task_;  // 0 is no task
    started_ = task_;
    part_ = &part;
    parts_ = parts;
    done_.store(0, std::memory_order_relaxed);
    next_.store(std::uint64_t{started_} << 32);
  }
  woken_.notify_all();
}

// The caller takes parts too, and waits only for the parts, not for every
// helper to have come: on a busy machine a helper may come when all is
// done.
void WorkCrew::finish() {
  const std::function<void(std::size_t)>& part = *started_part_;
  std::size_t parts = started_parts_;
  started_part_ = nullptr;
  if (started_ == 0) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  take_parts(started_, &part, parts);
  if (spin_.until([&] { return done_.load() == parts; })) return;
  std::unique_lock<std::mutex> lock(mutex_);
  settled_.wait(lock, [&] { return done_.load() == parts; });
}

void WorkCrew::help() {
  block_outside_signals();
  std::uint32_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A task set shows in next_, last of all under the lock.
    lock.unlock();
    spin_.until([&] { return (next_.load() >> 32) != seen; });
    lock.lock();
    woken_.wait(lock, [&] { return closing_ || task_ != seen; });
    if (closing_) return;
    seen = task_;
    const std::function<void(std::size_t)>* part = part_;
    std::size_t parts = parts_;
    lock.unlock();
    take_parts(seen, part, parts);
    lock.lock();
  }
}

// The part is called only once claimed for the task: a task's function is
// gone once its parts are all done.
void WorkCrew::take_parts(std::uint32_t task, const std::function<void(std::size_t)>* part,
                          std::size_t parts) {
  const std::uint64_t first = std::uint64_t{task} << 32;
  std::uint64_t at = next_.load();
  for (;;) {
    if ((at & ~0xFFFFFFFFull) != first || (at - first) >= parts) return;
    if (!next_.compare_exchange_weak(at, at + 1)) continue;
    (*part)(static_cast<std::size_t>(at - first));
    if (done_.fetch_add(1) + 1 == parts) {
      // The setter may be about to sleep: it hears of the last part under
      // the lock.
      std::lock_guard<std::mutex> lock(mutex_);
      settled_.notify_one();
    }
    at = next_.load();
  }
}

}  // namespace glem2::host
