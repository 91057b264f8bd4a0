#include "host/byte_sink.h"

#include <cerrno>
#include <unistd.h>

namespace glem2 {

FdSink::~FdSink() { flush(); }

void FdSink::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) flush();
  buffer_ += bytes;
}

void FdSink::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

}  // namespace glem2
