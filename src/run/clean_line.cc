/*
 * Trims the space character alone, so tabs stay; the views returned point into the caller's bytes,
 * which must outlive them.
 */
#include "run/clean_line.h"

namespace glem2 {

std::string_view strip_leading_spaces(std::string_view raw) {
  std::size_t first = 0;
  while (first < raw.size() && raw[first] == ' ') ++first;
  return raw.substr(first);
}

std::string_view strip_trailing_spaces(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  return line.substr(0, end);
}

}  // namespace glem2
