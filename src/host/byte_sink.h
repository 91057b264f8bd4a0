#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace glem2 {

// A destination for bytes, such as standard output. A sink with a buffer
// lends its free part as a window, so that the many small texts of a run
// are copied in without a call.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  void write(std::string_view bytes) {
    if (bytes.size() <= room_) {
      std::memcpy(at_, bytes.data(), bytes.size());
      at_ += bytes.size();
      room_ -= bytes.size();
      return;
    }
    overflow(bytes);
  }
  void put(char byte) {
    if (room_ != 0) {
      *at_++ = byte;
      --room_;
      return;
    }
    overflow(std::string_view(&byte, 1));
  }
  virtual void flush() = 0;

 protected:
  // Takes what does not fit the window.
  virtual void overflow(std::string_view bytes) = 0;
  void set_window(char* at, std::size_t room) {
    at_ = at;
    room_ = room;
  }
  char* window() const { return at_; }

 private:
  char* at_ = nullptr;
  std::size_t room_ = 0;
};

// Keeps what is written; tests read it back.
class StringSink : public ByteSink {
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

// Writes to a file descriptor through a buffer, so that a stream of small
// texts does not cost one system call each. A failed write is dropped.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd);
  ~FdSink() override;
  void flush() override;

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;
  void overflow(std::string_view bytes) override;
  void send(const char* bytes, std::size_t size);

  int fd_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace glem2
