#include "host/brief_spin.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace glem2::host
