#pragma once

#include <optional>
#include <string>

namespace glem2::host {

// The keys typed for the program, in the order they came.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether there is a keyboard to read at all; false once its terminal has
  // gone away.
  virtual bool present() const = 0;
  // The next typed byte, waiting for one; nullopt when a request to act (a
  // break, a refresh) cut the wait short.
  virtual std::optional<char> read_byte() = 0;
  // Throws away every key typed so far.
  virtual void discard() = 0;
};

}  // namespace glem2::host
