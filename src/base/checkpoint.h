#pragma once

#include <atomic>

namespace glem2 {

// Requests noted outside the run's own flow (keys, signals, the refresh
// timer). A checkpoint only loads this word; the work happens when a bit is
// set.
namespace attention {
inline constexpr unsigned kBreak = 1u << 0;
inline constexpr unsigned kPause = 1u << 1;
inline constexpr unsigned kPrinterToggle = 1u << 2;
inline constexpr unsigned kRefresh = 1u << 3;
inline constexpr unsigned kResize = 1u << 4;
}  // namespace attention

extern std::atomic<unsigned> g_attention;

// Whoever owns the keyboard and the terminal acts on the requests.
class AttentionHandler {
 public:
  virtual ~AttentionHandler() = default;
  virtual void on_attention() = 0;
};

void set_attention_handler(AttentionHandler* handler);
void checkpoint_slow();

inline void checkpoint() {
  if (g_attention.load(std::memory_order_relaxed) != 0) checkpoint_slow();
}

}  // namespace glem2
