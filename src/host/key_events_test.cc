#include "host/key_events.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/checkpoint.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GLEM2_UNDER_SANITIZER 1
#endif
#endif

namespace glem2::host {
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

// Keys that never stop coming (a paste, a key held down) leave the key
// thread no idle wait, and the screen's refresh still comes.
TEST(KeyEvents, KeysWithoutAPauseDoNotHoldTheRefreshBack) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  g_attention.store(0);
  {
    KeyEvents keys;
    ASSERT_TRUE(keys.start(fds[0], true));
    keys.take_requests();
    std::string flood(4096, 'a');
    auto safety_net = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool refreshed = false;
    while (!refreshed && std::chrono::steady_clock::now() < safety_net) {
      ssize_t ignored = ::write(fds[1], flood.data(), flood.size());
      (void)ignored;
      refreshed = (keys.take_requests() & attention::kRefresh) != 0;
      keys.discard();
    }
    EXPECT_TRUE(refreshed) << "no refresh while the keys came";
  }
  ::close(fds[0]);
  ::close(fds[1]);
  g_attention.store(0);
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

// The signals' handlers never run on the key thread: it blocks them all.
TEST(KeyEvents, TheThreadTakesNoSignals) {
  std::atomic<bool> blocked{false};
  {
    KeyEvents keys;
    keys.set_on_thread_end([&] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
                sigismember(&mask, SIGWINCH) == 1 && sigismember(&mask, SIGTSTP) == 1;
    });
    ASSERT_TRUE(keys.start(-1, true));
  }
  EXPECT_TRUE(blocked.load());
  g_attention.store(0);
}

// With no descriptor left for its pipes, no thread starts that nothing
// could stop: the start fails and the owner goes at once.
TEST(KeyEvents, WithoutItsPipesNoThreadStarts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(GLEM2_UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's runtime needs pipes of its own to look at memory";
#endif
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit few{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    int last = -1;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) last = fd;
    // One left free: a pipe needs two.
    ::close(last);
    bool started;
    {
      KeyEvents keys;
      started = keys.start(-1, true);
    }
    ::_exit(started ? 1 : 0);
  }
  int status = -1;
  // A safety net only: the child ends at once unless its owner hangs.
  for (int look = 0; look < 2000 && ::waitpid(child, &status, WNOHANG) == 0; ++look) {
    ::usleep(10000);
  }
  if (!WIFEXITED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the owner of a thread that cannot be stopped never went";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a thread started without its stop pipe";
}

}  // namespace
}  // namespace glem2::host
