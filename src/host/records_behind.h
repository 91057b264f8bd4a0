#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "host/block_ring.h"

namespace glem2::host {

// Records of bytes acted on in the order they are handed over, on a thread
// of their own, so that the run goes on while they are acted on. The run
// waits for all of them (settle) before it does anything that could meet
// their work.
class RecordsBehind {
 public:
  // Acts on one record; must not raise.
  using Act = std::function<void(const char* bytes, std::size_t size)>;
  // The longest record.
  static constexpr std::size_t kMostBytes = 4096;

  // Raises std::system_error where no thread can be had.
  explicit RecordsBehind(Act act);
  // Acts on what was handed over and not yet acted on, then stops.
  ~RecordsBehind();
  RecordsBehind(const RecordsBehind&) = delete;
  RecordsBehind& operator=(const RecordsBehind&) = delete;

  // Room for the next record, kMostBytes long; waits while every slot is
  // taken.
  char* room() {
    ring_.wait_for_room();
    return ring_.room();
  }
  // Room for the record after held ones written ahead and not yet handed
  // over, kMostBytes long; held must stay below kMostHeld. Waits while
  // every other slot is taken.
  char* room_after(std::size_t held) {
    ring_.wait_for_room_after(held);
    return ring_.room_after(held);
  }
  // The bytes of a record written ahead, held places on from room().
  char* held_bytes(std::size_t held) { return ring_.room_after(held); }
  // The most records that may be written ahead at once.
  static constexpr std::size_t kMostHeld = 192;
  // Hands over the record of size bytes written to room(), the first one
  // held.
  void hand_over(std::size_t size) { ring_.put_held(Transfer{size, Cause::kNone}); }
  // Waits until every record handed over has been acted on.
  void settle();

 private:
  void consume();

  Act act_;
  BlockRing ring_;
  std::thread thread_;
};

}  // namespace glem2::host
