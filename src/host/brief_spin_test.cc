#include "host/brief_spin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace glem2::host {
namespace {

// A spin ends at once for a wait already over, and within its bound for
// one that never ends, having looked again and again where spinning pays.
TEST(BriefSpin, EndsWithTheWaitOrWithinItsBound) {
  int looks = 0;
  EXPECT_TRUE(BriefSpin().until([&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 1);

  looks = 0;
  EXPECT_FALSE(BriefSpin().until([&] {
    ++looks;
    return false;
  }));
  EXPECT_EQ(looks > 1, BriefSpin::pays());
}

// A spin that the wait never ends lasts the whole of its bound, the one it
// was given where it was given one, and only then gives up.
TEST(BriefSpin, ASpinGivesUpOnlyAtItsBound) {
  if (!BriefSpin::pays()) GTEST_SKIP() << "a single core: nothing is spun for";
  using std::chrono::microseconds;
  for (microseconds bound : {BriefSpin::kAtMost, microseconds{100}}) {
    BriefSpin spin = bound == BriefSpin::kAtMost ? BriefSpin() : BriefSpin(true, bound);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(spin.until([] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, bound) << bound.count() << " us";
  }
}

}  // namespace
}  // namespace glem2::host
