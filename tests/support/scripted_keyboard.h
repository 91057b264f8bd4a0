#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "host/keyboard.h"

namespace glem2 {

// Keys given in advance, for tests. They count as typed after any discard,
// so a discard leaves them.
class ScriptedKeyboard : public host::Keyboard {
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
