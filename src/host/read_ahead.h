#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "host/block_ring.h"
#include "host/work_crew.h"

namespace glem2::host {

// Reads an ordinary file in blocks of a fixed size on a thread of its own,
// a number of blocks ahead of the run, so that the wait for each block
// overlaps the work on the one before. The blocks are the reads the run
// would have made itself, in the same order and of the same size; the run
// takes them one by one with each block's count or error. Once a block
// has brought the end or a failure, the run's later reads go straight to
// the file again. A block may be noted on the reading thread as it is read,
// by a function the run gives: work on its bytes done before the run comes
// to it, and handed over with the block.
class ReadAhead {
 public:
  // A block read, or the failure of its read.
  using Block = Transfer;
  // Reads up to size bytes, as one read call of the run would.
  using Reader = std::function<Block(char* bytes, std::size_t size)>;
  // Notes a block on the reading thread as it is read: writes at most
  // note_size bytes to note and returns how many.
  using Noter = FileSystem::BlockNoter;
  // slots: the blocks the ring holds, a power of two.
  // helpers: threads that note the blocks of a long read with the
  // reading thread.
  ReadAhead(Reader reader, std::size_t block_size, std::uint64_t slots = BlockRing::kFewSlots,
            Noter noter = {}, std::size_t note_size = 0, std::size_t helpers = 0);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::size_t block_size() const { return ring_.block_size(); }
  // The next block into bytes (room for block_size()).
  Block next(char* bytes) {
    give_back();
    return take_next(bytes);
  }
  // The next block where the ring holds it, with its note where it has
  // one, both lent until the next call, and with it up to most_blocks - 1
  // blocks read after it that lie beside it in the ring and bring neither
  // the end nor a failure; bytes (room for block_size()) take the blocks
  // read straight from the file once the last one read ahead is taken.
  Block lend(char* bytes, std::size_t most_blocks, FileSystem::Lent& lent);

 private:
  static constexpr std::size_t kBlocksAPart = 16;
  static constexpr std::chrono::microseconds kRunSpins{100};

  void produce();
  Block take_next(char* bytes);
  void fetch_next();
  // The slots lent last go back to the reading thread.
  void give_back() {
    if (lending_ != 0) ring_.take(lending_);
    lending_ = 0;
  }
  void produce_with_crew();
  void note_blocks(std::uint64_t base, const char* bytes, std::size_t count, std::size_t first,
                   std::size_t end);
  char* note_of(std::uint64_t block) {
    return notes_.get() + (block & (ring_.slots() - 1)) * note_size_;
  }

  Reader reader_;
  Noter noter_;
  std::size_t note_size_;
  BlockRing ring_;
  // Each slot's note, and its size; written before the slot's block is
  // published. A slot's pages are taken when its first note is written.
  std::unique_ptr<char[]> notes_;
  std::vector<std::size_t> noted_;
  bool exhausted_ = false;   // the run has taken the last block read ahead
  std::size_t lending_ = 0;  // the slots from the front on lent to the run
  std::unique_ptr<WorkCrew> crew_;
  std::thread thread_;
};

}  // namespace glem2::host
