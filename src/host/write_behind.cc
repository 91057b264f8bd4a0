#include "host/write_behind.h"

#include <algorithm>
#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

// The writing thread wakes once half the ring waits, or when the run waits
// for it.
WriteBehind::WriteBehind(std::size_t block_size, Writer writer, std::uint64_t slots)
    : writer_(std::move(writer)),
      ring_(block_size, slots, slots / 2),
      thread_([this] { consume(); }) {}

WriteBehind::~WriteBehind() {
  ring_.close_held();
  thread_.join();
}

// The blocks that wait one after the other go out in one transfer. Its
// result is met as one call for each block would have met it: the blocks
// before the first byte not taken are written, and the block of that byte
// failed, with what of it was taken and what its own call would have said.
void WriteBehind::consume() {
  block_outside_signals();
  while (ring_.wait_for_block()) {
    BlockRing::Run run = ring_.front_run();
    Result result = writer_(ring_.front_bytes(), run.bytes);
    if (result.cause == Cause::kNone && result.count == run.bytes) {
      ring_.take(run.blocks);
      continue;
    }
    std::size_t whole = result.count / ring_.block_size();
    ring_.take(whole);
    std::uint64_t block = ring_.taken();
    std::size_t size = ring_.front().count;
    Result own = as_its_own_call(result, result.count - whole * ring_.block_size());
    failure_ = {block, true, block, size, own};
    failed_.store(true);
    // Nothing after the failing block is written; a run that waits on the
    // ring stops waiting.
    ring_.close();
    return;
  }
}

// The host says a full medium only for a call that took nothing: one that
// took some of its bytes first counts as short, with the host's error kept.
WriteBehind::Result WriteBehind::as_its_own_call(Result batch, std::size_t taken) {
  Cause cause = batch.cause;
  if (cause == Cause::kNone && batch.host_error != 0) cause = Cause::kMediumFull;
  if (taken > 0 && cause == Cause::kMediumFull) cause = Cause::kNone;
  return {taken, cause, batch.host_error};
}

void WriteBehind::hand_over(const char* bytes, std::size_t size) {
  if (failed_.load(std::memory_order_relaxed)) return;  // it would not be written
  if (!ring_.wait_for_room()) return;
  std::memcpy(ring_.room(), bytes, size);
  ring_.put_held({size, Cause::kNone});
}

void WriteBehind::hand_over_blocks(const char* bytes, std::size_t count) {
  const std::size_t size = ring_.block_size();
  while (count != 0) {
    if (failed_.load(std::memory_order_relaxed)) return;  // they would not be written
    if (!ring_.wait_for_room()) return;
    std::size_t blocks = std::min(count, ring_.contiguous_room());
    std::memcpy(ring_.room(), bytes, blocks * size);
    ring_.put_bytes(blocks * size);
    bytes += blocks * size;
    count -= blocks;
  }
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
