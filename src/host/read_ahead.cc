#include "host/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

ReadAhead::ReadAhead(int fd, std::size_t block_size)
    : fd_(fd),
      block_size_(block_size),
      bytes_(new char[kSlots * block_size]),
      blocks_(new Block[kSlots]),
      thread_([this] { produce(); }) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

ReadAhead::Block ReadAhead::read_block(int fd, char* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, bytes, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

void ReadAhead::produce() {
  block_outside_signals();
  for (std::uint64_t tail = 0;; ++tail) {
    if (!wait_for_room(tail)) return;
    std::size_t slot = tail % kSlots;
    Block block = read_block(fd_, bytes_.get() + slot * block_size_, block_size_);
    blocks_[slot] = block;
    tail_.store(tail + 1);
    if (consumer_waiting_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
    if (block.count == 0 || block.error != 0) return;
  }
}

// Once the ring is full the thread sleeps until the run has taken half of
// it, so that it is woken once per half ring and not once per block.
bool ReadAhead::wait_for_room(std::uint64_t tail) {
  if (tail - seen_head_ < kSlots) return !stop_.load(std::memory_order_relaxed);
  seen_head_ = head_.load();
  if (tail - seen_head_ < kSlots) return !stop_.load();
  std::unique_lock<std::mutex> lock(mutex_);
  producer_waiting_.store(true);
  changed_.wait(lock, [&] { return stop_ || tail - head_.load() <= kRefillAt; });
  producer_waiting_.store(false);
  seen_head_ = head_.load();
  return !stop_;
}

void ReadAhead::wait_for_block(std::uint64_t head) {
  if (seen_tail_ != head) return;
  seen_tail_ = tail_.load();
  if (seen_tail_ != head) return;
  std::unique_lock<std::mutex> lock(mutex_);
  consumer_waiting_.store(true);
  changed_.wait(lock, [&] { return tail_.load() != head; });
  consumer_waiting_.store(false);
  seen_tail_ = tail_.load();
}

ReadAhead::Block ReadAhead::next(char* bytes) {
  if (exhausted_) return read_block(fd_, bytes, block_size_);
  std::uint64_t head = head_.load(std::memory_order_relaxed);
  wait_for_block(head);
  std::size_t slot = head % kSlots;
  Block block = blocks_[slot];
  std::memcpy(bytes, bytes_.get() + slot * block_size_, block.count);
  head_.store(head + 1);
  if (block.count == 0 || block.error != 0) exhausted_ = true;
  if (producer_waiting_.load() && tail_.load() - (head + 1) <= kRefillAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
  return block;
}

}  // namespace glem2::host
