#pragma once

#include <array>
#include <string>

namespace glem2 {

// The nine command-line words, numbered 1 to 9.
struct ArgumentSlots {
  std::array<std::string, 9> words;

  std::string& operator[](int number) { return words.at(number - 1); }
  const std::string& operator[](int number) const { return words.at(number - 1); }
};

}  // namespace glem2
