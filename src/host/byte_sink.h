#pragma once

#include <cstring>
#include <memory>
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
  explicit FdSink(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}
  ~FdSink() override;
  void write(std::string_view bytes) override {
    if (bytes.size() > kCapacity - held_) {
      write_through(bytes);
      return;
    }
    std::memcpy(buffer_.get() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  void flush() override;

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;
  void write_through(std::string_view bytes);
  void send(const char* bytes, std::size_t size);

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t held_ = 0;
};

}  // namespace glem2
