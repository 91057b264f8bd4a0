#pragma once

#include <string>
#include <string_view>

namespace glem2 {

// A destination for bytes, such as standard output.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// Keeps what is written; tests read it back.
class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void flush() override { ++flushes_; }
  const std::string& bytes() const { return bytes_; }
  int flushes() const { return flushes_; }
  void reset() { bytes_.clear(); }

 private:
  std::string bytes_;
  int flushes_ = 0;
};

// Writes to a file descriptor through a buffer, so that a stream of small
// texts does not cost one system call each. A failed write is dropped.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override;
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;
  std::string buffer_;
};

}  // namespace glem2
