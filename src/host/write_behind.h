#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

#include "host/block_ring.h"
#include "host/late_writer.h"

namespace glem2::host {

// Writes blocks on a thread of its own, in the order they are handed over,
// so that the run goes on while the host takes them. The first block that
// fails or falls short stops the writing: the blocks after it are dropped,
// as they would never have been written. The run learns of a failure when
// it next looks, with the place of the block in the order.
class WriteBehind {
 public:
  // What a block's write gave.
  using Result = Transfer;
  // How far the blocks handed over have come.
  using Status = LateWrites;
  // Writes one block in full where it can, as one write call of the run
  // would.
  using Writer = std::function<Result(const char* bytes, std::size_t size)>;

  // slots: the blocks the ring holds, a power of two.
  WriteBehind(std::size_t block_size, Writer writer, std::uint64_t slots = BlockRing::kFewSlots);
  // Writes what was handed over and not yet written, then stops.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // size is at most the block size.
  void hand_over(const char* bytes, std::size_t size);
  // count full blocks that lie one after the other, as many hand_over
  // calls would: into as many free slots at a time as lie together.
  void hand_over_blocks(const char* bytes, std::size_t count);
  Status status() const;
  // Waits until every block handed over is written or dropped.
  Status settle();

 private:
  void consume();
  static Result as_its_own_call(Result batch, std::size_t taken);

  Writer writer_;
  BlockRing ring_;
  std::atomic<bool> failed_{false};
  Status failure_;  // set once, before failed_
  std::thread thread_;
};

}  // namespace glem2::host
