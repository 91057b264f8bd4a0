#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "host/block_ring.h"

namespace glem2::host {

// Reads an ordinary file in blocks of a fixed size on a thread of its own,
// a number of blocks ahead of the run, so that the wait for each block
// overlaps the work on the one before. The blocks are the reads the run
// would have made itself, in the same order and of the same size; the run
// takes them one by one with each block's count or error. Once a block
// has brought the end or a failure, the run's later reads go straight to
// the file again.
class ReadAhead {
 public:
  // A block read, or the failure of its read.
  using Block = Transfer;
  // Reads up to size bytes, as one read call of the run would.
  using Reader = std::function<Block(char* bytes, std::size_t size)>;
  // slots: the blocks the ring holds, a power of two.
  ReadAhead(Reader reader, std::size_t block_size, std::uint64_t slots = BlockRing::kFewSlots);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::size_t block_size() const { return ring_.block_size(); }
  // The next block into bytes (room for block_size()).
  Block next(char* bytes);

 private:
  void produce();

  Reader reader_;
  BlockRing ring_;
  bool exhausted_ = false;  // the run has taken the last block read ahead
  std::thread thread_;
};

}  // namespace glem2::host
