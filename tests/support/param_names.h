#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace glem2 {

// A readable, unique name for the case of a parameterised test: its place
// and its text, letters and digits as they are and every other byte as x
// and its two hex digits.
inline std::string readable_name(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index) + "_";
  for (unsigned char c : text) {
    if (name.size() >= 48) break;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      name += hex;
    }
  }
  return name;
}

}  // namespace glem2
