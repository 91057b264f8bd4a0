#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace glem2::host {

// Writes blocks on a thread of its own, in the order they are handed over,
// so that the run goes on while the host takes them. The first block that
// fails or falls short stops the writing: the blocks after it are dropped,
// as they would never have been written. The run learns of a failure when
// it next looks, with the place of the block in the order.
class WriteBehind {
 public:
  struct Result {
    std::size_t count = 0;
    int error = 0;  // the errno of a failed write, else 0
  };
  struct Status {
    std::uint64_t written = 0;  // blocks taken in full, counted from the first
    bool failed = false;
    std::uint64_t failed_block = 0;  // counted from 0 in the order handed over
    std::size_t size = 0;            // how long the failed block was
    Result result;                   // what its write gave
  };
  // Writes one block in full where it can, as one write call of the run
  // would.
  using Writer = std::function<Result(const char* bytes, std::size_t size)>;

  WriteBehind(std::size_t block_size, Writer writer);
  // Writes what was handed over and not yet written, then stops.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // size is at most the block size.
  void hand_over(const char* bytes, std::size_t size);
  Status status() const;
  // Waits until every block handed over is written or dropped.
  Status settle();

 private:
  static constexpr std::size_t kSlots = 128;
  static constexpr std::uint64_t kWakeAt = kSlots / 2;

  void consume();
  bool wait_for_blocks(std::uint64_t tail);
  void wait_until_written(std::uint64_t tail);

  std::size_t block_size_;
  Writer writer_;
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<std::size_t[]> sizes_;
  // As in the read-ahead: each side writes its own cache line, and a
  // sleeping writer is woken once per half ring, not once per block.
  alignas(64) std::atomic<std::uint64_t> head_{0};  // blocks handed over
  std::uint64_t seen_tail_ = 0;
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // blocks written or dropped
  std::uint64_t seen_head_ = 0;                     // the writer's last look at head_
  alignas(64) std::atomic<bool> writer_waiting_{false};
  alignas(64) std::atomic<bool> run_waiting_{false};
  std::atomic<std::uint64_t> wake_run_at_{0};  // the tail the waiting run needs
  alignas(64) std::atomic<bool> failed_{false};
  Status failure_;  // set once, before failed_
  mutable std::mutex mutex_;
  bool hurry_ = false;  // under mutex_: a sleeper writes even one block
  bool stop_ = false;   // under mutex_
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace glem2::host
