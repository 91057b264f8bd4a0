#include "host/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/byte_copy.h"
#include "host/thread_signals.h"

namespace glem2::host {

// The run wants each block as soon as it has been read. A run that has
// taken every block read waits for the next read to be published, which
// comes within about a hundred microseconds while the reading goes on: it
// spins that long rather than sleep, since waking it would cost the reading
// thread, which then sets the pace, a wake-up for every read.
ReadAhead::ReadAhead(Reader reader, std::size_t block_size, std::uint64_t slots, Noter noter,
                     std::size_t note_size, std::size_t helpers)
    : reader_(std::move(reader)),
      noter_(std::move(noter)),
      note_size_(noter_ ? note_size : 0),
      ring_(block_size, slots, 1, true, kRunSpins),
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
  if (crew_) {
    produce_with_crew();
    return;
  }
  while (ring_.wait_for_room()) {
    Block block = reader_(ring_.room(), ring_.contiguous_room() * ring_.block_size());
    if (block.count == 0 || block.cause != Cause::kNone) {
      ring_.put(block);
      return;
    }
    if (noter_) note_blocks(ring_.put_count(), ring_.room(), block.count, 0, SIZE_MAX);
    ring_.put_bytes(block.count);
  }
}

// The helpers note what was read while the next read goes on; a read is
// published once its notes are made, before the read after it.
void ReadAhead::produce_with_crew() {
  std::size_t held = 0;  // the bytes read and being noted
  std::size_t held_blocks = 0;
  const char* held_bytes = nullptr;
  std::uint64_t held_first = 0;
  const std::function<void(std::size_t)> part = [&](std::size_t index) {
    note_blocks(held_first, held_bytes, held, index * kBlocksAPart, (index + 1) * kBlocksAPart);
  };
  auto publish_held = [&] {
    if (held == 0) return;
    crew_->finish();
    ring_.put_bytes(held);
    held = 0;
    held_blocks = 0;
  };
  for (;;) {
    std::size_t room = ring_.contiguous_room_after(held_blocks);
    if (room == 0) {
      if (held != 0) {
        publish_held();
        continue;
      }
      if (!ring_.wait_for_room()) return;
      continue;
    }
    char* to = ring_.room_after(held_blocks);
    Block block = reader_(to, room * ring_.block_size());
    publish_held();
    if (block.count == 0 || block.cause != Cause::kNone) {
      ring_.put(block);
      return;
    }
    held = block.count;
    held_blocks = (held + ring_.block_size() - 1) / ring_.block_size();
    held_bytes = to;
    held_first = ring_.put_count();
    crew_->start((held_blocks + kBlocksAPart - 1) / kBlocksAPart, part);
  }
}

// Notes the blocks from first to end (at most) of count bytes that lie
// from the slot of block base on.
void ReadAhead::note_blocks(std::uint64_t base, const char* bytes, std::size_t count,
                            std::size_t first, std::size_t end) {
  const std::size_t size = ring_.block_size();
  const std::size_t blocks = (count + size - 1) / size;
  for (std::size_t block = first; block < blocks && block < end; ++block) {
    std::size_t at = block * size;
    std::size_t take = count - at < size ? count - at : size;
    noted_[(base + block) & (ring_.slots() - 1)] =
        noter_(bytes + at, take, count - at - take, note_of(base + block));
  }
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

ReadAhead::Block ReadAhead::lend(char* bytes, std::size_t most_blocks, FileSystem::Lent& lent) {
  give_back();
  lent = FileSystem::Lent{bytes};
  if (exhausted_) return reader_(bytes, ring_.block_size());
  ring_.wait_for_block();
  Block block = ring_.front();
  lent.bytes = ring_.front_bytes();
  if (block.count == 0 || block.cause != Cause::kNone) {
    exhausted_ = true;
    lending_ = 1;
    return block;
  }
  BlockRing::Run run = ring_.front_run(most_blocks);
  lending_ = run.blocks;
  lent.blocks = run.blocks;
  block.count = run.bytes;
  if (noter_) {
    std::uint64_t taken = ring_.taken();
    lent.notes = note_of(taken);
    lent.note_stride = note_size_;
    lent.noted = &noted_[taken & (ring_.slots() - 1)];
  }
  fetch_next();
  return block;
}

// The next block and its note come from the reading thread's cache: they
// are asked for while the run works on this one.
void ReadAhead::fetch_next() {
  if (ring_.seen_waiting() <= lending_) return;
  prefetch_bytes(ring_.bytes_ahead(lending_), ring_.block_size());
  if (!noter_) return;
  std::uint64_t next = ring_.taken() + lending_;
  prefetch_bytes(note_of(next), noted_[next & (ring_.slots() - 1)]);
}

}  // namespace glem2::host
