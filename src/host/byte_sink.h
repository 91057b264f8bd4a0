#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace glem2 {

// Told before a sink sends its bytes on, so that nothing goes out ahead of
// what must go first. It may throw; the sink then still holds its bytes.
class SendGate {
 public:
  virtual ~SendGate() = default;
  virtual void before_send() = 0;
};

// A destination for bytes, such as standard output. A sink with a buffer
// lends its free part as a window, so that the many small texts of a run
// are copied in without a call.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  void write(std::string_view bytes) {
    if (bytes.size() <= room_) {
      // An empty text may have no bytes to point at, and a sink without a
      // window no window.
      if (bytes.empty()) return;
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
  // The bytes taken and not yet sent on; a sink can go back to fewer of
  // them while it has sent nothing.
  virtual std::size_t held() const = 0;
  virtual void take_back(std::size_t held) = 0;
  void set_gate(SendGate* gate) { gate_ = gate; }

 protected:
  // Takes what does not fit the window.
  virtual void overflow(std::string_view bytes) = 0;
  void set_window(char* at, std::size_t room) {
    at_ = at;
    room_ = room;
  }
  char* window() const { return at_; }
  void pass_gate() {
    if (gate_ != nullptr) gate_->before_send();
  }

 private:
  SendGate* gate_ = nullptr;
  char* at_ = nullptr;
  std::size_t room_ = 0;
};

// Writes to a file descriptor through a buffer, so that a stream of small
// texts does not cost one system call each. A failed write is dropped, and
// the first failure kept for the owner to tell.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd, std::size_t capacity = kDefaultCapacity);
  ~FdSink() override;
  void flush() override;
  std::size_t held() const override;
  void take_back(std::size_t held) override;
  // The error number of the first write that failed, or 0.
  int first_error() const { return first_error_; }

 private:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;
  void overflow(std::string_view bytes) override;
  void send(const char* bytes, std::size_t size);

  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  int first_error_ = 0;
};

}  // namespace glem2
