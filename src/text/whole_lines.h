#pragma once

#include <cstddef>
#include <string_view>

namespace glem2 {

// The lines that lie whole at the front of an input block: each ends in
// CR LF, and no NUL, LF, CR or Ctrl-Z comes before its CR. Such a line is
// read, cleaned and written by the same rules as any other; what sets it
// apart is that its end, the spaces at its edges and its control codes are
// found in one pass over its bytes, sixteen at a time where the processor
// allows, instead of a scan for each.
class WholeLines {
 public:
  struct Line {
    std::string_view raw;    // the line without its CR LF
    std::string_view clean;  // raw without the spaces at its start and end
    bool plain;              // no code below 32
    bool only_tabs;          // no code below 32 but the tab
  };

  WholeLines() = default;
  // The lines of [begin, end).
  WholeLines(const char* begin, const char* end) : at_(begin), end_(end) {}

  // The next whole line; false when the next line is not whole in the
  // bytes, or there is none.
  bool next(Line& line);

 private:
  const char* at_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace glem2
