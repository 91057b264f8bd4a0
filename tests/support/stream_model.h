#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glem2 {

// Standard output when it is not the console, by its rules, a byte at a
// time: every byte as it is but NUL (dropped) and LF and CR (each a CR
// LF), and a line end before a text that would run past column 80 of the
// stream's 8-bit column.
struct StreamModel {
  std::string bytes;
  std::uint8_t column = 1;

  void put(unsigned char c) {
    if (c == 0) return;
    if (c == 10 || c == 13) {
      bytes += "\r\n";
      column = 1;
      return;
    }
    bytes += static_cast<char>(c);
    if (c == 11 || c == 12) {
      column = 1;
    } else if (c == 9) {
      column = static_cast<std::uint8_t>(((column + 8) & 248) + 1);
    } else {
      ++column;
    }
  }
  void print(std::string_view text, bool line_end) {
    int used = (column + 255) % 256;
    if (used != 0 && !text.empty() &&
        (text.size() >= 256 || static_cast<int>(text.size()) > 80 - used)) {
      put('\r');
    }
    for (char c : text) put(static_cast<unsigned char>(c));
    if (line_end) put('\r');
  }
  // The bell's byte; the column stays.
  void bell() { bytes += '\a'; }
};

}  // namespace glem2
