#include "host/write_behind.h"

#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

// The writing thread wakes once half the ring waits, or when the run waits
// for it.
WriteBehind::WriteBehind(std::size_t block_size, Writer writer)
    : writer_(std::move(writer)),
      ring_(block_size, BlockRing::kSlots / 2),
      thread_([this] { consume(); }) {}

WriteBehind::~WriteBehind() {
  ring_.close();
  thread_.join();
}

void WriteBehind::consume() {
  block_outside_signals();
  while (ring_.wait_for_block()) {
    std::size_t size = ring_.front().count;
    Result result = writer_(ring_.front_bytes(), size);
    if (result.cause != Cause::kNone || result.count < size) {
      std::uint64_t block = ring_.taken();
      failure_ = {block, true, block, size, result};
      failed_.store(true);
      // Nothing after the failing block is written; a run that waits on
      // the ring stops waiting.
      ring_.close();
      return;
    }
    ring_.take();
  }
}

void WriteBehind::hand_over(const char* bytes, std::size_t size) {
  if (failed_.load(std::memory_order_relaxed)) return;  // it would not be written
  if (!ring_.wait_for_room()) return;
  std::memcpy(ring_.room(), bytes, size);
  ring_.put({size, Cause::kNone});
}

WriteBehind::Status WriteBehind::status() const {
  if (failed_.load()) return failure_;
  Status now;
  now.written = ring_.taken();
  return now;
}

WriteBehind::Status WriteBehind::settle() {
  std::uint64_t put = ring_.put_count();
  if (!failed_.load() && ring_.taken() != put) ring_.wait_until_taken(put);
  return status();
}

}  // namespace glem2::host
