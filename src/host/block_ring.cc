/*
 * Passes blocks from one producer to one consumer by counts that only grow: put_ for blocks
 * published, taken_ for blocks taken, with the low bits of a count choosing its slot. The producer
 * waits for room, fills slots and puts them; the consumer waits for a block, reads from the front
 * and takes it, which frees the slot. Both sides sleep on one condition variable, and a waiting
 * flag tells the other side that a wake may be due.
 */
#include "host/block_ring.h"

#include <algorithm>

namespace glem2::host {

BlockRing::BlockRing(std::size_t block_size, std::uint64_t slots, std::uint64_t consumer_wakes_at,
                     bool spins, std::chrono::microseconds consumer_spin)
    : block_size_(block_size),
      slots_(slots),
      consumer_wakes_at_(consumer_wakes_at),
      spin_(spins),
      consumer_spin_(spins, consumer_spin),
      bytes_(new char[slots * block_size]),
      blocks_(new Block[slots]) {}

void BlockRing::wake() {
  // Without the lock the notice could fall between a sleeper's check of its condition and its
  // sleep, and be lost.
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

bool BlockRing::wait_for_room_after(std::size_t held_back) {
  std::uint64_t put = next_ + held_back;
  if (put - seen_taken_ < slots_) return !closed_.load(std::memory_order_relaxed);
  seen_taken_ = taken_.load();
  if (put - seen_taken_ < slots_) return !closed_.load();
  // A full ring: the consumer must see every block to make room.
  publish_held();
  // Blocks held back are not yet put and cannot be taken, so waiting for fewer in use than those
  // would never end. Of 128 slots, 64 may stay in use with none held back, but 100 with 100 held
  // back.
  const std::uint64_t in_use = std::max<std::uint64_t>(slots_ / 2, held_back);
  auto free_enough = [&] { return closed_.load() || put - taken_.load() <= in_use; };
  if (!spin_.until(free_enough)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With put at 200 and 64 allowed in use, the wake comes once 136 blocks are taken.
    wake_producer_at_.store(put - in_use);
    // The flag is set before the count is checked again, while take() stores the count before it
    // reads the flag; so one side always sees the other.
    producer_waiting_.store(true);
    changed_.wait(lock, free_enough);
    producer_waiting_.store(false);
  }
  seen_taken_ = taken_.load();
  return !closed_.load();
}

void BlockRing::put(Block block) {
  blocks_[slot_of(next_)] = block;
  ++next_;
  publish(next_);
}

void BlockRing::publish(std::uint64_t put) {
  put_.store(put);
  if (consumer_waiting_.load()) {
    std::uint64_t waiting = put - taken_.load();
    if (waiting >= consumer_wakes_at_ || hurry_.load()) wake();
  }
}

std::size_t BlockRing::contiguous_room_from(std::uint64_t put) const {
  std::uint64_t free = slots_ - (put - seen_taken_);
  // A transfer cannot run past the ring's end: of 128 slots with put at 120 and 100 taken, 108 are
  // free but only 8 lie together.
  return static_cast<std::size_t>(std::min(free, slots_ - slot_of(put)));
}

std::size_t BlockRing::contiguous_room_after(std::size_t held_back) {
  if (closed_.load()) return 0;
  seen_taken_ = taken_.load();
  return contiguous_room_from(next_ + held_back);
}

void BlockRing::put_bytes(std::size_t count) {
  // With blocks of 512 bytes, 1200 bytes become blocks of 512, 512 and 176, published at once.
  for (; count != 0; ++next_) {
    std::size_t size = std::min(count, block_size_);
    blocks_[slot_of(next_)] = Block{size, Cause::kNone};
    count -= size;
  }
  publish(next_);
}

void BlockRing::wait_until_taken(std::uint64_t count) {
  publish_held();
  std::unique_lock<std::mutex> lock(mutex_);
  // Set before the notice, so that a consumer sleeping until more blocks gather settles for one;
  // otherwise both sides could wait for each other.
  hurry_.store(true);
  changed_.notify_all();
  wake_producer_at_.store(count);
  producer_waiting_.store(true);
  changed_.wait(lock, [&] { return closed_.load() || taken_.load() >= count; });
  producer_waiting_.store(false);
  hurry_.store(false);
  seen_taken_ = taken_.load();
}

bool BlockRing::wait_for_block() {
  std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  if (seen_put_ != taken) return true;
  seen_put_ = put_.load();
  if (seen_put_ != taken) return true;
  // Blocks already published were given out above; only a consumer that found none holds out for a
  // batch.
  auto enough = [&] {
    std::uint64_t waiting = put_.load() - taken;
    return closed_.load() || waiting >= consumer_wakes_at_ || (hurry_.load() && waiting > 0);
  };
  if (!consumer_spin_.until(enough)) {
    std::unique_lock<std::mutex> lock(mutex_);
    consumer_waiting_.store(true);
    changed_.wait(lock, enough);
    consumer_waiting_.store(false);
  }
  seen_put_ = put_.load();
  // After a close this stays true until the blocks left over are taken.
  return seen_put_ != taken;
}

BlockRing::Run BlockRing::front_run(std::uint64_t most) const {
  std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  most = std::min({most, seen_put_ - taken, slots_ - slot_of(taken)});
  Run run;
  while (run.blocks < most) {
    const Block& block = blocks_[slot_of(taken + run.blocks)];
    // An empty or failed block may only open a run, so the caller finds it at the front.
    if (run.blocks != 0 && (block.count == 0 || block.cause != Cause::kNone)) break;
    ++run.blocks;
    run.bytes += block.count;
    // A short block leaves a gap before the next slot, so it ends the run: 512, 512 and 100 give 3
    // blocks and 1124 bytes.
    if (block.count != block_size_) break;
  }
  return run;
}

void BlockRing::take(std::size_t count) {
  std::uint64_t taken = taken_.load(std::memory_order_relaxed) + count;
  taken_.store(taken);
  if (producer_waiting_.load() && taken >= wake_producer_at_.load()) wake();
}

void BlockRing::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_.store(true);
  }
  changed_.notify_all();
}

}  // namespace glem2::host
