#include "host/key_events.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "base/checkpoint.h"

namespace glem2 {
namespace {

bool readable(int fd) {
  pollfd look = {fd, POLLIN, 0};
  return ::poll(&look, 1, 0) == 1;
}

TEST(KeyEvents, ARequestBetweenTheDrainAndTheTakeStillWakesTheNextWait) {
  KeyEvents keys;
  g_attention.store(0);
  unsigned taken = keys.take_requests([] { KeyEvents::note_signal(attention::kBreak); });
  // Either the request was taken, or it is still there with its wake-up.
  if ((taken & attention::kBreak) == 0) {
    EXPECT_NE(g_attention.load() & attention::kBreak, 0u);
    EXPECT_TRUE(readable(keys.attention_fd())) << "a request without a wake-up";
  }
  keys.take_requests();
  EXPECT_FALSE(readable(keys.attention_fd()));
  EXPECT_EQ(g_attention.load(), 0u);
}

TEST(KeyEvents, ASignalWakesAWaitWithoutTheThread) {
  KeyEvents keys;
  ASSERT_TRUE(keys.start(-1, false));
  EXPECT_FALSE(keys.present());
  keys.take_requests();
  KeyEvents::note_signal(attention::kBreak);
  EXPECT_TRUE(readable(keys.attention_fd()));
  EXPECT_EQ(keys.take_requests() & attention::kBreak, attention::kBreak);
}

// The thread's own last act is seen before the owner is gone, whether it
// was woken by a signal's request or by the owner's stop alone.
TEST(KeyEvents, TheThreadEndsWithItsOwner) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> ended{false};
    std::thread::id ended_on;
    {
      KeyEvents keys;
      keys.set_on_thread_end([&] {
        ended_on = std::this_thread::get_id();
        ended.store(true);
      });
      ASSERT_TRUE(keys.start(-1, true));
      if (round % 2) KeyEvents::note_signal(attention::kRefresh);
      EXPECT_FALSE(ended.load()) << "the thread ended while its owner lived";
    }
    EXPECT_TRUE(ended.load()) << "the owner went before its thread";
    EXPECT_NE(ended_on, std::this_thread::get_id());
  }
  g_attention.store(0);
}

}  // namespace
}  // namespace glem2
