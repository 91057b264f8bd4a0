#include "host/write_behind.h"

#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

WriteBehind::WriteBehind(std::size_t block_size, Writer writer)
    : block_size_(block_size),
      writer_(std::move(writer)),
      bytes_(new char[kSlots * block_size]),
      sizes_(new std::size_t[kSlots]),
      thread_([this] { consume(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::consume() {
  block_outside_signals();
  for (std::uint64_t tail = 0;; ++tail) {
    if (!wait_for_blocks(tail)) return;
    std::size_t slot = tail % kSlots;
    std::size_t size = sizes_[slot];
    Result result = writer_(bytes_.get() + slot * block_size_, size);
    if (result.error != 0 || result.count < size) {
      failure_ = {tail, true, tail, size, result};
      failed_.store(true);
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
      return;
    }
    tail_.store(tail + 1);
    if (run_waiting_.load() && tail + 1 >= wake_run_at_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
  }
}

// With nothing to write the thread sleeps until half the ring is waiting,
// or the run waits for it, or it is told to stop. It looks at the run's
// count only when it has written what it saw last.
bool WriteBehind::wait_for_blocks(std::uint64_t tail) {
  if (seen_head_ != tail) return true;
  seen_head_ = head_.load(std::memory_order_acquire);
  if (seen_head_ != tail) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  writer_waiting_.store(true);
  changed_.wait(lock, [&] {
    std::uint64_t waiting = head_.load() - tail;
    return stop_ || waiting >= kWakeAt || (hurry_ && waiting > 0);
  });
  writer_waiting_.store(false);
  seen_head_ = head_.load();
  return seen_head_ != tail;
}

// The run's count is stored without a fence, so a writer going to sleep
// may miss the wake-up at half a ring; a run that waits wakes it anyway.
void WriteBehind::wait_until_written(std::uint64_t tail) {
  std::unique_lock<std::mutex> lock(mutex_);
  hurry_ = true;
  changed_.notify_all();
  wake_run_at_.store(tail);
  run_waiting_.store(true);
  changed_.wait(lock, [&] { return failed_.load() || tail_.load() >= tail; });
  run_waiting_.store(false);
  hurry_ = false;
  seen_tail_ = tail_.load();
}

void WriteBehind::hand_over(const char* bytes, std::size_t size) {
  if (failed_.load(std::memory_order_relaxed)) return;  // it would not be written
  std::uint64_t head = head_.load(std::memory_order_relaxed);
  if (head - seen_tail_ >= kSlots) {
    seen_tail_ = tail_.load();
    // A full ring: the run waits until the writer has emptied half of it.
    if (head - seen_tail_ >= kSlots) wait_until_written(head - kSlots / 2);
    if (failed_.load()) return;
  }
  std::size_t slot = head % kSlots;
  std::memcpy(bytes_.get() + slot * block_size_, bytes, size);
  sizes_[slot] = size;
  head_.store(head + 1, std::memory_order_release);
  if (writer_waiting_.load(std::memory_order_relaxed) && head + 1 - tail_.load() >= kWakeAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
}

WriteBehind::Status WriteBehind::status() const {
  if (failed_.load()) return failure_;
  Status now;
  now.written = tail_.load();
  return now;
}

WriteBehind::Status WriteBehind::settle() {
  std::uint64_t head = head_.load(std::memory_order_relaxed);
  if (failed_.load() || tail_.load() == head) return status();
  wait_until_written(head);
  return status();
}

}  // namespace glem2::host
