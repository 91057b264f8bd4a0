#include "host/byte_sink.h"

#include <unistd.h>

#include <cerrno>

namespace glem2 {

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

void FdSink::send(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && first_error_ == 0) first_error_ = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void FdSink::flush() {
  send(buffer_.get(), held());
  set_window(buffer_.get(), capacity_);
}

std::size_t FdSink::held() const {
  return static_cast<std::size_t>(window() - buffer_.get());
}

}  // namespace glem2
