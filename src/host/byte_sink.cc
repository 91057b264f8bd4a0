#include "host/byte_sink.h"

#include <unistd.h>

#include <cerrno>

namespace glem2 {

FdSink::FdSink(int fd) : fd_(fd), buffer_(new char[kCapacity]) {
  set_window(buffer_.get(), kCapacity);
}

FdSink::~FdSink() {
  flush();
}

void FdSink::overflow(std::string_view bytes) {
  flush();
  if (bytes.size() >= kCapacity) {
    send(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  set_window(buffer_.get() + bytes.size(), kCapacity - bytes.size());
}

void FdSink::send(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void FdSink::flush() {
  send(buffer_.get(), static_cast<std::size_t>(window() - buffer_.get()));
  set_window(buffer_.get(), kCapacity);
}

}  // namespace glem2
