#include "host/refresh_ticker.h"

#include <gtest/gtest.h>

namespace glem2::host {
namespace {

using std::chrono::milliseconds;

TEST(RefreshTicker, TicksEveryIntervalWhateverWokeTheWait) {
  RefreshTicker::Clock::time_point start{};
  RefreshTicker ticker(true, start);
  EXPECT_EQ(ticker.timeout_ms(start), 33);
  // Woken by a key every 10 ms: the tick still comes at 33 ms.
  EXPECT_FALSE(ticker.take_tick(start + milliseconds(10)));
  EXPECT_EQ(ticker.timeout_ms(start + milliseconds(10)), 23);
  EXPECT_FALSE(ticker.take_tick(start + milliseconds(30)));
  EXPECT_TRUE(ticker.take_tick(start + milliseconds(40)));
  EXPECT_EQ(ticker.timeout_ms(start + milliseconds(40)), 33) << "the next an interval on";
  // A wait that overslept brings one tick, not the ones it missed.
  EXPECT_EQ(ticker.timeout_ms(start + milliseconds(500)), 0);
  EXPECT_TRUE(ticker.take_tick(start + milliseconds(500)));
  EXPECT_FALSE(ticker.take_tick(start + milliseconds(501)));
  // A part of a millisecond left waits a whole one.
  EXPECT_EQ(ticker.timeout_ms(start + milliseconds(532) + std::chrono::microseconds(500)), 1);
}

TEST(RefreshTicker, OffNeverTicksAndWaitsForEver) {
  RefreshTicker::Clock::time_point start{};
  RefreshTicker ticker(false, start);
  EXPECT_EQ(ticker.timeout_ms(start + milliseconds(100)), -1);
  EXPECT_FALSE(ticker.take_tick(start + milliseconds(100)));
}

}  // namespace
}  // namespace glem2::host
