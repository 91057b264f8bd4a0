#pragma once

#include <string>
#include <string_view>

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

}  // namespace glem2
