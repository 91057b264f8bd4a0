#include "host/refresh_ticker.h"

namespace glem2::host {

int RefreshTicker::timeout_ms(Clock::time_point now) const {
  if (!on_) return -1;
  if (now >= next_) return 0;
  // Rounded up, so that a wait never ends just before its tick is due.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(next_ - now);
  return static_cast<int>(left.count());
}

bool RefreshTicker::take_tick(Clock::time_point now) {
  if (!on_ || now < next_) return false;
  // A late tick does not bring the ones missed: the next is an interval on.
  next_ = now + kInterval;
  return true;
}

}  // namespace glem2::host
