#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/brief_spin.h"
#include "host/file_system.h"

namespace glem2::host {

// Blocks of one size passed from one thread to one other, in order, through
// a ring of slots. Each side writes its own counter on a cache line of its
// own and looks at the other's only when what it saw last has run out; a
// side that must wait spins briefly, then sleeps, and is woken once per
// half ring rather than once per block, unless it asked otherwise.
class BlockRing {
 public:
  // A block's length, and the failure that came with it, if one did.
  using Block = Transfer;
  // A ring for a short file: a few pages to take, and no more blocks in
  // flight than the file has.
  static constexpr std::uint64_t kFewSlots = 128;
  // 256 KiB of 512-byte blocks for a long one: batches large enough that
  // the calls and the wake-ups are few, a ring small enough to stay in a
  // core's cache.
  static constexpr std::uint64_t kManySlots = 512;

  // slots: a power of two. consumer_wakes_at: how many blocks must wait
  // before a sleeping consumer is woken (1 for a consumer that wants each
  // block as it comes). spins: whether a wait spins before it sleeps.
  // consumer_spin: how long the consumer's wait for a block spins.
  BlockRing(std::size_t block_size, std::uint64_t slots, std::uint64_t consumer_wakes_at,
            bool spins = true, std::chrono::microseconds consumer_spin = BriefSpin::kAtMost);
  BlockRing(const BlockRing&) = delete;
  BlockRing& operator=(const BlockRing&) = delete;

  std::size_t block_size() const { return block_size_; }
  std::uint64_t slots() const { return slots_; }

  // The producer's side. Waits for a free slot, sleeping when the ring is
  // full until half of it is free; false once the ring is closed.
  bool wait_for_room() { return wait_for_room_after(0); }
  // The same for the slot past held_back slots from room() on, filled and
  // not yet put (fewer than the ring holds): a full ring is waited on until
  // half of it, or all but those, is free.
  bool wait_for_room_after(std::size_t held_back);
  // The free slot's bytes, then its block published.
  char* room() { return slot_bytes(next_); }
  void put(Block block);
  // put, but the block is published with the ones after it, a few at a
  // time: the fence a publication costs is paid once for them all. The
  // producer's wait for room, wait_until_taken and close_held publish what
  // is held.
  void put_held(Block block) {
    blocks_[slot_of(next_)] = block;
    ++next_;
    if (next_ - put_.load(std::memory_order_relaxed) >= kHeldAtMost) publish(next_);
  }
  // Publishes the blocks held, then closes the ring.
  void close_held() {
    publish_held();
    close();
  }
  // How many free slots lie one after the other from room() on: at least
  // one once wait_for_room has said so, so that one transfer can fill them.
  std::size_t contiguous_room() const { return contiguous_room_from(next_); }
  // The same past held_back slots from room() on, filled and not yet put,
  // after a fresh look at what the consumer has taken; none while the ring
  // is closed.
  std::size_t contiguous_room_after(std::size_t held_back);
  char* room_after(std::size_t held_back) { return slot_bytes(next_ + held_back); }
  // Publishes blocks of bytes that lie in the slots from room() on, every
  // one full but the last; count bytes in all, more than none.
  void put_bytes(std::size_t count);
  // Every block put, held ones too.
  std::uint64_t put_count() const { return next_; }
  // Waits until the consumer has taken count blocks, or the ring is
  // closed; the consumer is woken for every block meanwhile.
  void wait_until_taken(std::uint64_t count);

  // The consumer's side. Waits for a block; false once the ring is closed
  // and every block put has been taken.
  bool wait_for_block();
  const char* front_bytes() const { return slot_bytes(taken_.load(std::memory_order_relaxed)); }
  Block front() const { return blocks_[slot_of(taken_.load(std::memory_order_relaxed))]; }
  // The blocks known to wait from the front on, without a look at the
  // producer's count: what the last wait saw.
  std::uint64_t seen_waiting() const { return seen_put_ - taken_.load(std::memory_order_relaxed); }
  // The bytes of the slot ahead of the front by ahead.
  const char* bytes_ahead(std::uint64_t ahead) const {
    return slot_bytes(taken_.load(std::memory_order_relaxed) + ahead);
  }
  // The blocks from the front on, at most most, that lie one after the
  // other, every one full but the last and none after the first empty or
  // failed, so that their bytes go out in one transfer from front_bytes();
  // at least one block once wait_for_block has said so.
  struct Run {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
  };
  Run front_run(std::uint64_t most = UINT64_MAX) const;
  // Takes the front block, or that many blocks at once.
  void take(std::size_t count = 1);
  std::uint64_t taken() const { return taken_.load(); }

  // Either side stops the other's waits: a producer gets no more room, a
  // consumer takes what is left and then no more.
  void close();

 private:
  static constexpr std::uint64_t kHeldAtMost = 8;

  std::uint64_t slot_of(std::uint64_t count) const { return count & (slots_ - 1); }
  // The free slots that lie together from the slot of put on, as last seen.
  std::size_t contiguous_room_from(std::uint64_t put) const;
  void publish_held() {
    if (next_ != put_.load(std::memory_order_relaxed)) publish(next_);
  }
  char* slot_bytes(std::uint64_t count) const {
    return bytes_.get() + slot_of(count) * block_size_;
  }
  void wake();
  // The blocks up to put are there for the consumer to take.
  void publish(std::uint64_t put);

  std::size_t block_size_;
  std::uint64_t slots_;
  std::uint64_t consumer_wakes_at_;
  BriefSpin spin_;
  BriefSpin consumer_spin_;
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<Block[]> blocks_;
  alignas(64) std::atomic<std::uint64_t> put_{0};  // the blocks published
  std::uint64_t next_ = 0;                         // the producer's own count: the blocks put
  std::uint64_t seen_taken_ = 0;                   // the producer's last look at taken_
  alignas(64) std::atomic<std::uint64_t> taken_{0};
  std::uint64_t seen_put_ = 0;  // the consumer's last look at put_
  alignas(64) std::atomic<bool> producer_waiting_{false};
  std::atomic<std::uint64_t> wake_producer_at_{0};  // the taken count it waits for
  alignas(64) std::atomic<bool> consumer_waiting_{false};
  std::atomic<bool> hurry_{false};  // a waiting producer wants each block taken
  alignas(64) std::mutex mutex_;
  std::atomic<bool> closed_{false};  // set under mutex_, so that a sleeper sees it
  std::condition_variable changed_;
};

}  // namespace glem2::host
