#include "host/byte_sink.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/write_loop.h"

namespace glem2::host {

FdSink::FdSink(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), buffer_(new char[capacity]) {
  set_window(buffer_.get(), capacity_);
}

FdSink::~FdSink() {
  send(buffer_.get(), held());
}

void FdSink::overflow(std::string_view bytes) {
  flush();
  if (bytes.size() >= capacity_) {
    send(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  set_window(buffer_.get() + bytes.size(), capacity_ - bytes.size());
}

void FdSink::give_up_on_break(int break_fd) {
  struct stat info;
  break_fd_ = break_fd;
  to_a_reader_ = break_fd >= 0 && ::fstat(fd_, &info) == 0 &&
                 (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// False when, after a break, the reader made no room within the grace.
bool FdSink::wait_for_room() {
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {break_fd_, POLLIN, 0}};
  for (;;) {
    int timeout = reader_gone_ ? 0 : broken_ ? kGraceMs : -1;
    int ready = ::poll(fds, broken_ || break_fd_ < 0 ? 1 : 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // the write tells what is wrong
    }
    if (fds[0].revents != 0) return true;
    if (ready == 0) {
      reader_gone_ = true;
      return false;
    }
    broken_ = true;
  }
}

// The handle blocks, so a pipe's share goes out at most PIPE_BUF bytes at a
// time once it has room: such a write never waits, and a break can end the
// wait for room. A handle that takes nothing is waited for.
void FdSink::send(const char* bytes, std::size_t size) {
  WriteWay way;
  if (to_a_reader_) way = {PIPE_BUF, true};
  Written result = write_all(
      fd_, bytes, size, [this] { return wait_for_room(); }, way);
  if (!result.stopped && result.error != 0 && first_error_ == 0) first_error_ = result.error;
}

void FdSink::flush() {
  send(buffer_.get(), held());
  set_window(buffer_.get(), capacity_);
}

std::size_t FdSink::held() const {
  return static_cast<std::size_t>(window() - buffer_.get());
}

}  // namespace glem2::host
