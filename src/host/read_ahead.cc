#include "host/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/thread_signals.h"

namespace glem2::host {

// The run wants each block as soon as it has been read.
ReadAhead::ReadAhead(Reader reader, std::size_t block_size, std::uint64_t slots, Noter noter,
                     std::size_t note_size, std::size_t helpers)
    : reader_(std::move(reader)),
      noter_(std::move(noter)),
      note_size_(noter_ ? note_size : 0),
      ring_(block_size, slots, 1),
      notes_(new char[slots * note_size_]),
      noted_(noter_ ? slots : 0),
      crew_(noter_ && helpers != 0 ? std::make_unique<WorkCrew>(helpers) : nullptr),
      thread_([this] { produce(); }) {}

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
    if (noter_) note(ring_.put_count(), ring_.room(), block.count);
    ring_.put_bytes(block.count);
  }
}

// A long read's blocks are noted a few at a time by whoever of the crew
// is free.
void ReadAhead::note(std::uint64_t first, const char* bytes, std::size_t count) {
  const std::size_t size = ring_.block_size();
  auto note_blocks = [&](std::size_t block, std::size_t end) {
    for (; block < end; ++block) {
      std::size_t at = block * size;
      std::size_t take = count - at < size ? count - at : size;
      noted_[(first + block) & (ring_.slots() - 1)] =
          noter_(bytes + at, take, note_of(first + block));
    }
  };
  const std::size_t blocks = (count + size - 1) / size;
  if (!crew_) {
    note_blocks(0, blocks);
    return;
  }
  const std::size_t parts = (blocks + kBlocksAPart - 1) / kBlocksAPart;
  crew_->share(parts, [&](std::size_t part) {
    note_blocks(part * kBlocksAPart, std::min(blocks, (part + 1) * kBlocksAPart));
  });
}

ReadAhead::Block ReadAhead::take_next(char* bytes) {
  if (exhausted_) return reader_(bytes, ring_.block_size());
  ring_.wait_for_block();
  Block block = ring_.front();
  std::memcpy(bytes, ring_.front_bytes(), block.count);
  ring_.take();
  if (block.count == 0 || block.cause != Cause::kNone) exhausted_ = true;
  return block;
}

ReadAhead::Block ReadAhead::lend(char* bytes, FileSystem::Lent& lent) {
  give_back();
  lent = FileSystem::Lent{bytes, nullptr, 0};
  if (exhausted_) return reader_(bytes, ring_.block_size());
  ring_.wait_for_block();
  Block block = ring_.front();
  lent.bytes = ring_.front_bytes();
  if (block.count == 0 || block.cause != Cause::kNone) {
    exhausted_ = true;
  } else if (noter_) {
    std::uint64_t taken = ring_.taken();
    lent.noted = noted_[taken & (ring_.slots() - 1)];
    if (lent.noted != 0) lent.note = note_of(taken);
  }
  lending_ = true;
  fetch_next();
  return block;
}

// The next block and its note come from the reading thread's cache: they
// are asked for while the run works on this one.
void ReadAhead::fetch_next() {
  if (ring_.seen_waiting() < 2) return;
  const char* bytes = ring_.bytes_ahead(1);
  for (std::size_t at = 0; at < ring_.block_size(); at += 64) __builtin_prefetch(bytes + at);
  if (!noter_) return;
  std::uint64_t next = ring_.taken() + 1;
  const char* note = note_of(next);
  std::size_t size = noted_[next & (ring_.slots() - 1)];
  for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(note + at);
}

}  // namespace glem2::host
