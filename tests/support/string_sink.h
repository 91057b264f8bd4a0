#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/byte_sink.h"

namespace glem2 {

// Keeps what is written; tests read it back.
class StringSink : public host::ByteSink {
 public:
  void flush() override { ++flushes_; }
  const std::string& bytes() const { return bytes_; }
  int flushes() const { return flushes_; }
  void reset() { bytes_.clear(); }

 private:
  void overflow(std::string_view bytes) override { bytes_ += bytes; }

  std::string bytes_;
  int flushes_ = 0;
};

// Keeps what is written through a window of capacity bytes, as a sink
// with a buffer takes it: what the window holds joins the rest when the
// window overflows and at a flush.
class WindowSink : public host::ByteSink {
 public:
  explicit WindowSink(std::size_t capacity) : buffer_(capacity) {
    set_window(buffer_.data(), buffer_.size());
  }
  void flush() override { take(); }
  const std::string& bytes() {
    take();
    return bytes_;
  }

 private:
  void overflow(std::string_view bytes) override {
    take();
    bytes_ += bytes;
  }
  void take() {
    bytes_.append(buffer_.data(), static_cast<std::size_t>(window() - buffer_.data()));
    set_window(buffer_.data(), buffer_.size());
  }

  std::vector<char> buffer_;
  std::string bytes_;
};

}  // namespace glem2
