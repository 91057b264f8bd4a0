#include "host/block_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace glem2::host {
namespace {

// Each block carries its number, so the consumer can check the order.
void put_numbered(BlockRing& ring, std::uint64_t number, bool held = false) {
  std::memcpy(ring.room(), &number, sizeof number);
  BlockRing::Block block{sizeof number, Cause::kNone, static_cast<int>(number % 7)};
  held ? ring.put_held(block) : ring.put(block);
}

std::uint64_t number_in_front(const BlockRing& ring) {
  std::uint64_t number = 0;
  std::memcpy(&number, ring.front_bytes(), sizeof number);
  return number;
}

// Many rounds of a producer and a consumer at uneven speeds, with either
// wake-up policy, waits that spin first or sleep at once, blocks published
// one by one or a few at a time, each
// ended one of the three ways: by the producer's close after all its
// blocks, by its wait until all are taken, or by a consumer that closes
// halfway.
TEST(BlockRing, StressBlocksComeInOrderWhateverTheSpeedsAndTheEnd) {
  std::mt19937 random(2024);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::uint64_t slots = round % 4 < 2 ? BlockRing::kFewSlots : BlockRing::kManySlots;
    std::uint64_t wakes_at = round % 2 ? 1 : slots / 2;
    BlockRing ring(64, slots, wakes_at, round >= 20);
    std::uint64_t blocks = 1 + random() % 2000;
    int ending = round % 3;
    bool held = round % 8 >= 4;
    std::uint64_t consumer_stops_at = ending == 2 ? blocks / 2 : blocks + 1;
    unsigned slow = static_cast<unsigned>(random());
    std::uint64_t taken = 0;
    bool in_order = true;
    std::thread consumer([&] {
      while (ring.wait_for_block()) {
        if (number_in_front(ring) != taken ||
            ring.front().host_error != static_cast<int>(taken % 7)) {
          in_order = false;
        }
        ring.take();
        if (++taken == consumer_stops_at) {
          ring.close();
          return;
        }
        if ((taken ^ slow) % 97 == 0) std::this_thread::yield();
      }
    });
    std::uint64_t put = 0;
    while (put < blocks && ring.wait_for_room()) {
      put_numbered(ring, put++, held);
      if ((put ^ slow) % 89 == 0) std::this_thread::yield();
    }
    if (ending == 1) {
      ring.wait_until_taken(put);
      EXPECT_EQ(ring.taken(), put);
    }
    held ? ring.close_held() : ring.close();
    consumer.join();
    EXPECT_TRUE(in_order);
    if (ending == 2) {
      EXPECT_EQ(taken, consumer_stops_at);
    } else {
      EXPECT_EQ(taken, blocks) << "a close still lets the consumer take what was put";
    }
  }
}

TEST(BlockRing, AConsumerThatWaitsForHalfARingIsWokenByAWaitingProducer) {
  BlockRing ring(8, BlockRing::kFewSlots, BlockRing::kFewSlots / 2);
  std::uint64_t taken = 0;
  std::thread consumer([&] {
    while (ring.wait_for_block()) {
      ring.take();
      ++taken;
    }
  });
  for (std::uint64_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(ring.wait_for_room());
    put_numbered(ring, i);
  }
  // Three blocks are fewer than the consumer wakes for; the wait hurries it.
  ring.wait_until_taken(3);
  EXPECT_EQ(ring.taken(), 3u);
  ring.close();
  consumer.join();
  EXPECT_EQ(taken, 3u);
  EXPECT_FALSE(ring.wait_for_room()) << "no room once closed";
}

}  // namespace
}  // namespace glem2::host
