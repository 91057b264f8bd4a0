#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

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
  struct Block {
    std::size_t count = 0;
    int error = 0;  // the errno of a failed read, else 0
  };

  ReadAhead(int fd, std::size_t block_size);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::size_t block_size() const { return block_size_; }
  // The next block into bytes (room for block_size()).
  Block next(char* bytes);

 private:
  static constexpr std::size_t kSlots = 128;
  static constexpr std::uint64_t kRefillAt = kSlots / 2;

  void produce();
  bool wait_for_room(std::uint64_t tail);
  void wait_for_block(std::uint64_t head);
  static Block read_block(int fd, char* bytes, std::size_t size);

  int fd_;
  std::size_t block_size_;
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<Block[]> blocks_;
  // Each side writes its own cache line and looks at the other's only when
  // what it saw last has run out; the flags of a sleeper change rarely. So
  // the lines seldom move between the cores.
  alignas(64) std::atomic<std::uint64_t> head_{0};  // blocks taken by the run
  std::uint64_t seen_tail_ = 0;                     // the run's last look at tail_
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // blocks read from the file
  std::uint64_t seen_head_ = 0;                     // the reading thread's last look
  alignas(64) std::atomic<bool> consumer_waiting_{false};
  alignas(64) std::atomic<bool> producer_waiting_{false};
  bool exhausted_ = false;  // the run has taken the last block read ahead
  alignas(64) std::mutex mutex_;
  std::atomic<bool> stop_{false};  // set under mutex_, so that a sleeper sees it
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace glem2::host
