#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace glem2 {

// The keys typed for the program, in the order they came.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether there is a keyboard to read at all.
  virtual bool present() const = 0;
  // The next typed byte, waiting for one; nullopt when a request to act (a
  // break, a refresh) cut the wait short.
  virtual std::optional<char> read_byte() = 0;
  // Throws away every key typed so far.
  virtual void discard() = 0;
};

// Keys given in advance, for tests. They count as typed after any discard,
// so a discard leaves them.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::string keys) : keys_(std::move(keys)) {}
  bool present() const override { return true; }
  std::optional<char> read_byte() override {
    if (next_ >= keys_.size()) throw std::runtime_error("no more scripted keys");
    return keys_[next_++];
  }
  void discard() override {}

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

}  // namespace glem2
