#include "host/cursor_report.h"

#include <algorithm>

namespace glem2::host {
namespace {

struct Report {
  Position at;
  std::size_t end;  // one past the R
};

// ESC [ digits ; digits R from the place on; digits past any terminal's
// size do not count, so that a long run of them cannot overflow.
std::optional<Report> report_at(const std::string& bytes, std::size_t start) {
  constexpr int kLargest = 99999;
  std::size_t i = start + 2;
  auto number = [&](int& value) {
    std::size_t first = i;
    for (value = 0; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
      value = std::min(kLargest, value * 10 + (bytes[i] - '0'));
    }
    return i != first;
  };
  Report report{};
  if (bytes.compare(start, 2, "\x1b[") != 0 || !number(report.at.row)) return std::nullopt;
  if (i >= bytes.size() || bytes[i++] != ';' || !number(report.at.column)) return std::nullopt;
  if (i >= bytes.size() || bytes[i] != 'R') return std::nullopt;
  report.end = i + 1;
  return report;
}

}  // namespace

// Parses "ESC [ row ; column R" at the end of what has arrived.
std::optional<Position> parse_cursor_report(std::string& bytes) {
  std::size_t start = bytes.rfind("\x1b[");
  if (start == std::string::npos) return std::nullopt;
  std::optional<Report> report = report_at(bytes, start);
  if (!report || report->at.row < 1 || report->at.column < 1) return std::nullopt;
  bytes.erase(start, report->end - start);
  return report->at;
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
    if (std::optional<Report> report = report_at(bytes, at)) {
      bytes.erase(at, report->end - at);
    } else {
      ++at;
    }
  }
}

}  // namespace glem2::host
