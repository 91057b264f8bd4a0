#include "host/work_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace glem2::host {
namespace {

// Every part of every task is done once, and all of it is seen by the
// setter when share or finish returns, whatever the helpers' number and
// pace, and whether they spin between tasks; a crew goes with its helpers
// asleep or between tasks.
TEST(WorkCrewTest, StressEachPartOnceAndDoneWhenShareReturns) {
  std::mt19937 random(5);
  for (std::size_t run = 0; run < 8; ++run) {
    std::size_t helpers = std::size_t{1} << (run % 4) >> 1;  // 0, 1, 2, 4
    WorkCrew crew(helpers, run >= 4);
    EXPECT_EQ(crew.helpers(), helpers);
    for (int task = 0; task < 2000; ++task) {
      std::size_t parts = random() % 40;
      std::vector<int> done(parts, 0);
      std::vector<std::atomic<int>> calls(parts);
      unsigned pace = static_cast<unsigned>(random());
      std::function<void(std::size_t)> part = [&](std::size_t i) {
        if ((pace + i) % 7 == 0) std::this_thread::yield();
        done[i] += 1;
        calls[i].fetch_add(1);
      };
      if (task % 2 == 0) {
        crew.share(parts, part);
      } else {
        // The caller goes on with other work while the helpers begin.
        crew.start(parts, part);
        if (pace % 3 == 0) std::this_thread::yield();
        crew.finish();
      }
      for (std::size_t i = 0; i < parts; ++i) {
        ASSERT_EQ(done[i], 1) << "helpers " << helpers << " task " << task << " part " << i;
        ASSERT_EQ(calls[i].load(), 1);
      }
    }
  }
}

}  // namespace
}  // namespace glem2::host
