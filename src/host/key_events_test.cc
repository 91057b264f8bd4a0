#include "host/key_events.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>

#include "base/checkpoint.h"

namespace glem2 {
namespace {

int thread_count() {
  DIR* tasks = ::opendir("/proc/self/task");
  int count = 0;
  while (dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
  ::closedir(tasks);
  return count;
}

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

// Counted while each owner lives and after it, since a sanitizer may start
// a thread of its own along the way.
TEST(KeyEvents, TheThreadEndsWithItsOwner) {
  for (int round = 0; round < 50; ++round) {
    int during = 0;
    {
      KeyEvents keys;
      ASSERT_TRUE(keys.start(-1, true));
      during = thread_count();
      if (round % 2) KeyEvents::note_signal(attention::kRefresh);
    }
    EXPECT_EQ(thread_count(), during - 1);
  }
  g_attention.store(0);
}

}  // namespace
}  // namespace glem2
