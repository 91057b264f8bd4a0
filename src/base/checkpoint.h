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

// Raised at the checkpoint that finds a break; the run alone carries the
// break out, wherever the checkpoint stood.
struct BreakRaised {};

// Acts on the requests that leave the run where it stands (a pause holds,
// the printer echo switches, the terminal catches up with the screen) and
// reports whether a break is asked for. It never ends the run itself.
class AttentionHandler {
 public:
  virtual ~AttentionHandler() = default;
  virtual bool on_attention() = 0;
};

void set_attention_handler(AttentionHandler* handler);

// Work the run has handed over to be done apart from it, which must be done
// before a request is acted on: a request may touch what that work touches.
class AttentionGate {
 public:
  virtual ~AttentionGate() = default;
  virtual void before_requests() = 0;
};

// The gate every request passes first; none for nullptr.
void set_attention_gate(AttentionGate* gate);

// Once the run has begun its end, a break no longer raises: the end is
// under way already.
void hold_breaks(bool held);

inline bool attention_pending() {
  return g_attention.load(std::memory_order_relaxed) != 0;
}

// Raises BreakRaised for a break.
void checkpoint_slow();

inline void checkpoint() {
  if (attention_pending()) checkpoint_slow();
}

}  // namespace glem2
