#include "host/records_behind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace glem2::host {
namespace {

// Every record is acted on once, whole and in its order, whatever the
// sizes and the pace of either side, records written ahead of those handed
// over among them; once settle returns, all that was handed over has been
// done and is seen by the side that waited.
TEST(RecordsBehindTest, StressEveryRecordInOrderAndDoneAtSettle) {
  std::mt19937 random(3);
  std::string done;
  std::mt19937 pace(4);
  std::string handed;
  {
    RecordsBehind behind([&](const char* bytes, std::size_t size) {
      if (pace() % 32 == 0) std::this_thread::yield();
      done.append(bytes, size);
    });
    for (int record = 0; record < 20000; ++record) {
      std::size_t size =
          random() % 4 == 0 ? random() % (RecordsBehind::kMostBytes + 1) : random() % 40;
      std::string bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
      if (size != 0) bytes[0] = static_cast<char>('A' + record % 26);
      if (random() % 200 == 0) {
        // Records written ahead and handed over later, in their order.
        std::size_t ahead = 1 + random() % (RecordsBehind::kMostHeld - 1);
        std::vector<std::string> held(ahead);
        for (std::size_t i = 0; i < ahead; ++i) {
          held[i] = std::string(1 + random() % 64, static_cast<char>('a' + i % 26));
          std::memcpy(behind.room_after(i), held[i].data(), held[i].size());
        }
        for (const std::string& each : held) {
          behind.hand_over(each.size());
          handed += each;
        }
      }
      char* room = behind.room();
      if (size != 0) std::memcpy(room, bytes.data(), size);
      behind.hand_over(size);
      handed += bytes;
      if (random() % 500 == 0) {
        behind.settle();
        ASSERT_EQ(done, handed) << "at record " << record;
      }
      if (random() % 64 == 0) std::this_thread::yield();
    }
    behind.settle();
    EXPECT_EQ(done, handed);
    for (int record = 0; record < 100; ++record) {
      std::memcpy(behind.room(), "tail", 4);
      behind.hand_over(4);
      handed += "tail";
    }
  }
  EXPECT_EQ(done, handed) << "what was handed over before the end is done";
}

}  // namespace
}  // namespace glem2::host
