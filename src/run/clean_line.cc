#include "run/clean_line.h"

namespace glem2 {

std::string_view strip_leading_spaces(std::string_view raw) {
  std::size_t first = raw.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : raw.substr(first);
}

std::string_view strip_trailing_spaces(std::string_view line) {
  std::size_t last = line.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

}  // namespace glem2
