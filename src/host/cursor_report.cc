#include "host/cursor_report.h"

#include <algorithm>

namespace glem2 {
namespace {

std::size_t digits_at(const std::string& bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
  return end - at;
}

// A number of the report; digits past any terminal's size do not count,
// so that a long run of them cannot overflow.
int report_number(const std::string& bytes, std::size_t& i) {
  constexpr int kLargest = 99999;
  int value = 0;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    value = std::min(kLargest, value * 10 + (bytes[i] - '0'));
  }
  return value;
}

}  // namespace

// Parses "ESC [ row ; column R" at the end of what has arrived.
std::optional<Position> parse_cursor_report(std::string& bytes) {
  std::size_t start = bytes.rfind("\x1b[");
  if (start == std::string::npos) return std::nullopt;
  std::size_t i = start + 2;
  int row = report_number(bytes, i);
  if (i >= bytes.size() || bytes[i++] != ';') return std::nullopt;
  int column = report_number(bytes, i);
  if (i >= bytes.size() || bytes[i] != 'R' || row < 1 || column < 1) return std::nullopt;
  bytes.erase(start, i + 1 - start);
  return Position{row, column};
}

bool take_attributes_reply(std::string& bytes) {
  for (std::size_t at = 0; (at = bytes.find("\x1b[?", at)) != std::string::npos; ++at) {
    std::size_t i = at + 3;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
    if (i < bytes.size() && bytes[i] == 'c') {
      bytes.erase(at, i + 1 - at);
      return true;
    }
  }
  return false;
}

void erase_cursor_reports(std::string& bytes) {
  while (take_attributes_reply(bytes)) {
  }
  std::size_t at = 0;
  while ((at = bytes.find("\x1b[", at)) != std::string::npos) {
    std::size_t i = at + 2;
    std::size_t row = digits_at(bytes, i);
    i += row;
    bool report = row > 0 && i < bytes.size() && bytes[i] == ';';
    std::size_t column = report ? digits_at(bytes, i + 1) : 0;
    i += 1 + column;
    if (report && column > 0 && i < bytes.size() && bytes[i] == 'R') {
      bytes.erase(at, i + 1 - at);
    } else {
      ++at;
    }
  }
}

}  // namespace glem2
