#pragma once

namespace glem2 {

// The letters a to z as capitals; every other byte as it is. Names and
// words are upper-cased this way, whatever the locale.
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace glem2
