/*
 * Stores request bits straight into g_attention and checks when checkpoint() throws. The handler,
 * the hold and the word are global, so a guard sets them up for each test and resets them after
 * it.
 */
#include "base/checkpoint.h"

#include <gtest/gtest.h>

namespace glem2 {
namespace {

// Takes the requests as a terminal's owner would and counts its calls.
class Taker : public AttentionHandler {
 public:
  bool on_attention() override {
    ++calls;
    // One exchange reads and clears the word, so a bit set meanwhile is not lost.
    return (g_attention.exchange(0) & attention::kBreak) != 0;
  }
  int calls = 0;
};

struct Installed {
  // A run before may have left the breaks held.
  explicit Installed(AttentionHandler* handler) {
    set_attention_handler(handler);
    hold_breaks(false);
    g_attention.store(0);
  }
  ~Installed() {
    set_attention_handler(nullptr);
    hold_breaks(false);
    g_attention.store(0);
  }
};

TEST(Checkpoint, ABreakRisesToTheCallerAndOtherRequestsDoNot) {
  Taker taker;
  // Declared after taker, so it goes first and the handler is unset before taker dies.
  Installed installed(&taker);
  checkpoint();
  EXPECT_EQ(taker.calls, 0) << "no request, no call";
  g_attention.store(attention::kRefresh | attention::kPrinterToggle);
  EXPECT_NO_THROW(checkpoint());
  g_attention.store(attention::kBreak | attention::kRefresh);
  EXPECT_THROW(checkpoint(), BreakRaised);
  // Two bits stored together cost one call, hence two calls for four bits.
  EXPECT_EQ(taker.calls, 2);
  EXPECT_FALSE(attention_pending());
}

TEST(Checkpoint, OnceTheEndHasBegunABreakIsTakenWithoutRising) {
  Taker taker;
  Installed installed(&taker);
  hold_breaks(true);
  g_attention.store(attention::kBreak);
  EXPECT_NO_THROW(checkpoint());
  // The held break was still taken and its bit cleared, so it must be stored again below.
  EXPECT_EQ(taker.calls, 1);
  hold_breaks(false);
  g_attention.store(attention::kBreak);
  EXPECT_THROW(checkpoint(), BreakRaised);
}

}  // namespace
}  // namespace glem2
