#include "host/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

// The run wants each block as soon as it has been read.
ReadAhead::ReadAhead(Reader reader, std::size_t block_size, std::uint64_t slots)
    : reader_(std::move(reader)), ring_(block_size, slots, 1), thread_([this] { produce(); }) {}

ReadAhead::~ReadAhead() {
  ring_.close();
  thread_.join();
}

// The last block put is the end or a failure, so the run always finds one
// more block to take until it has taken that. An ordinary file is read into
// all the free slots that lie together at once, one transfer for many
// blocks; the run still takes them one block at a time.
void ReadAhead::produce() {
  block_outside_signals();
  while (ring_.wait_for_room()) {
    Block block = reader_(ring_.room(), ring_.contiguous_room() * ring_.block_size());
    if (block.count == 0 || block.cause != Cause::kNone) {
      ring_.put(block);
      return;
    }
    ring_.put_bytes(block.count);
  }
}

ReadAhead::Block ReadAhead::next(char* bytes) {
  if (exhausted_) return reader_(bytes, ring_.block_size());
  ring_.wait_for_block();
  Block block = ring_.front();
  std::memcpy(bytes, ring_.front_bytes(), block.count);
  ring_.take();
  if (block.count == 0 || block.cause != Cause::kNone) exhausted_ = true;
  return block;
}

}  // namespace glem2::host
