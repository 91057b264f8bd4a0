#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/byte_copy.h"

namespace glem2::host {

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
      copy_bytes(at_, bytes.data(), bytes.size());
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
  // The free part of the window, for bytes copied in place; took() then
  // says where they end. No room where there is no window.
  char* lend(std::size_t& room) const {
    room = room_;
    return at_;
  }
  void took(char* end) {
    room_ -= static_cast<std::size_t>(end - at_);
    at_ = end;
  }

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

// Writes to a file descriptor through a buffer, so that a stream of small
// texts does not cost one system call each. A failed write is dropped, and
// the first failure kept for the owner to tell.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd, std::size_t capacity = kDefaultCapacity);
  ~FdSink() override;
  void flush() override;
  // The error number of the first write that failed, or 0.
  int first_error() const { return first_error_; }
  // For a pipe or FIFO: its writes wait for room beside break_fd. Once that
  // is readable, a reader that takes nothing for a grace of two seconds is
  // taken as stopped, and what it does not take from then on is given up.
  void give_up_on_break(int break_fd);

 private:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;
  void overflow(std::string_view bytes) override;
  void send(const char* bytes, std::size_t size);
  bool wait_for_room();
  std::size_t held() const;

  int fd_;
  static constexpr int kGraceMs = 2000;
  int break_fd_ = -1;
  bool to_a_reader_ = false;
  bool broken_ = false;       // a break has been noted
  bool reader_gone_ = false;  // and the reader took nothing within the grace
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  int first_error_ = 0;
};

}  // namespace glem2::host
