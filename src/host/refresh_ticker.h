#pragma once

#include <chrono>

namespace glem2::host {

// The screen's refresh, about 30 times a second, kept as a deadline that a
// wait for other events honours: keys or signals that come faster than the
// interval never hold the refresh back.
class RefreshTicker {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{33};

  // Off: no tick is ever due, and a wait waits without limit.
  explicit RefreshTicker(bool on, Clock::time_point now = Clock::now())
      : on_(on), next_(now + kInterval) {}

  // How long a wait that starts now may last: -1 for ever while off.
  int timeout_ms(Clock::time_point now = Clock::now()) const;
  // Whether a tick is due now; a due tick sets the next one an interval on.
  bool take_tick(Clock::time_point now = Clock::now());

 private:
  bool on_;
  Clock::time_point next_;
};

}  // namespace glem2::host
