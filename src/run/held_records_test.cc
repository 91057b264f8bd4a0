#include "run/held_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace glem2 {
namespace {

// Effects of one letter each, one count of blocks to a letter: what is
// printed apart and what the run shows itself, in order.
struct Printed {
  std::string apart;
  std::string here;
  std::string both;
};

void put(HeldRecords& held, std::uint64_t blocks, std::size_t size, char letter) {
  char* to = held.room(blocks, size);
  ASSERT_NE(to, nullptr);
  std::memset(to, letter, size);
}

// The effects of the blocks up to the one that failed, and none after,
// whatever the sizes of the effects and wherever the records end.
TEST(HeldRecordsTest, WhatCameBeforeAFailedBlockGoesAndNothingAfter) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    Printed printed;
    {
      // A record the run shows itself goes over empty, to no effect.
      host::RecordsBehind printing([&](const char* bytes, std::size_t size) {
        if (size == 0) return;
        printed.apart.append(bytes, size);
        printed.both.append(bytes, size);
      });
      HeldRecords held(printing, [&](const char* bytes, std::size_t size) {
        printed.here.append(bytes, size);
        printed.both.append(bytes, size);
      });
      std::string all;
      std::uint64_t blocks = random() % 3;
      std::vector<std::uint64_t> of;  // the blocks of each byte
      const int effects = 1 + static_cast<int>(random() % 400);
      for (int i = 0; i < effects; ++i) {
        if (random() % 3 == 0) blocks += 1 + random() % 2;
        std::size_t size = random() % 8 == 0 ? 1 + random() % 3000 : 1 + random() % 40;
        char letter = static_cast<char>('a' + blocks % 26);
        put(held, blocks, size, letter);
        all.append(size, letter);
        of.insert(of.end(), size, blocks);
      }
      const std::uint64_t failed = random() % (blocks + 2);
      const bool here = round % 5 == 0;
      if (round % 2 == 0) {
        held.release_through(failed / 2, here);
        printing.settle();
      }
      held.release_before_failure(failed, here);
      EXPECT_FALSE(held.holding());
      printing.settle();
      std::string want;
      for (std::size_t i = 0; i < all.size() && of[i] <= failed; ++i) want += all[i];
      EXPECT_EQ(printed.both, want) << "round " << round << " failed " << failed;
      EXPECT_TRUE(here || printed.here.empty());
    }
  }
}

// A record goes once every effect in it came with blocks known written;
// room runs out at the most records held, and comes back as they go.
TEST(HeldRecordsTest, ARecordGoesOnceAllItsBlocksAreWritten) {
  std::string printed;
  host::RecordsBehind printing(
      [&](const char* bytes, std::size_t size) { printed.append(bytes, size); });
  HeldRecords held(printing, {});
  put(held, 1, 100, 'a');
  put(held, 2, 100, 'b');
  EXPECT_FALSE(held.full_one_ready(5)) << "the only record is still open";
  held.release_through(1, false);
  printing.settle();
  EXPECT_EQ(printed, "") << "the record holds an effect of block 2";
  held.release_through(2, false);
  printing.settle();
  EXPECT_EQ(printed, std::string(100, 'a') + std::string(100, 'b'));
  EXPECT_FALSE(held.holding());

  std::size_t records = 0;
  for (; held.room(3, host::RecordsBehind::kMostBytes) != nullptr; ++records) {
  }
  EXPECT_EQ(records, host::RecordsBehind::kMostHeld);
  EXPECT_TRUE(held.full_one_ready(3));
  held.release_through(3, false);
  EXPECT_NE(held.room(4, 10), nullptr);
  printing.settle();
  EXPECT_EQ(printed.size(), 200 + records * host::RecordsBehind::kMostBytes);
}

}  // namespace
}  // namespace glem2
