#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace glem2::host {

struct Written {
  std::size_t count = 0;
  int error = 0;         // the failed call's errno (EAGAIN when stopped after one), or 0
  bool stopped = false;  // the handle took nothing and the wait gave up
};

// How a write meets a handle that takes nothing.
struct WriteWay {
  // At most this many bytes go to one call.
  std::size_t most = SIZE_MAX;
  // Room is waited for before every call, so that a call of at most a
  // pipe's atomic size never blocks.
  bool wait_first = false;
};

// The one write loop of the host: a call cut short by a signal is made
// again, and where the handle takes nothing (a count of 0, or EAGAIN from a
// handle that does not block) room() waits and says whether to go on.
template <class Room>
Written write_all(int fd, const char* bytes, std::size_t size, Room&& room, WriteWay way = {}) {
  Written result;
  while (result.count < size) {
    if (way.wait_first && !room()) {
      result.stopped = true;
      break;
    }
    std::size_t part = size - result.count;
    if (part > way.most) part = way.most;
    ssize_t n = ::write(fd, bytes + result.count, part);
    if (n > 0) {
      result.count += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    result.error = n < 0 ? errno : 0;
    if (result.error != 0 && result.error != EAGAIN) break;
    if (!room()) {
      result.stopped = true;
      break;
    }
    result.error = 0;
  }
  return result;
}

}  // namespace glem2::host
