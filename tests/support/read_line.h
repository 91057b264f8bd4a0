#pragma once

#include <string>

#include "text/line_reader.h"

namespace glem2 {

// The next raw line as a string of its own, for tests that keep lines.
inline std::string read_line(LineReader& reader, int number) {
  std::string storage;
  return std::string(reader.read_line(number, storage));
}

}  // namespace glem2
