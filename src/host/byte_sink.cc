#include "host/byte_sink.h"

#include <unistd.h>

#include <cerrno>

namespace glem2 {

FdSink::~FdSink() {
  flush();
}

void FdSink::write_through(std::string_view bytes) {
  flush();
  if (bytes.size() >= kCapacity) {
    send(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  held_ = bytes.size();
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
  send(buffer_.get(), held_);
  held_ = 0;
}

}  // namespace glem2
