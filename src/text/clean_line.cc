/*
 * Trims spaces by narrowing a view over the caller's bytes; nothing is copied, so the result must
 * not outlive them, and a line of spaces gives an empty view.
 */
#include "text/clean_line.h"

#include "base/byte_scan.h"

namespace glem2 {

std::string_view strip_leading_spaces(std::string_view raw) {
  const char* end = raw.data() + raw.size();
  const char* first = find_first<NotSpace>(raw.data(), end);
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

std::string_view strip_trailing_spaces(std::string_view line) {
  const char* end = find_end_of_last<NotSpace>(line.data(), line.data() + line.size());
  return std::string_view(line.data(), static_cast<std::size_t>(end - line.data()));
}

}  // namespace glem2
