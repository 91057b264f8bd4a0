#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glem2 {

// The lines that lie whole at the front of an input block: each ends in
// CR LF, and no NUL, LF, CR or Ctrl-Z comes before its CR. Such a line is
// read, cleaned and written by the same rules as any other; what sets it
// apart is that the block's control codes and spaces are marked once, a bit
// a byte, sixteen bytes at a time where the processor allows, and each
// line's end, the spaces at its edges and its codes are found from the
// marks instead of by a scan for each.
class WholeLines {
 public:
  // The lines are looked for in the first this many bytes of the view.
  static constexpr std::size_t kMostBytes = 512;

  struct Line {
    std::string_view raw;    // the line without its CR LF
    std::string_view clean;  // raw without the spaces at its start and end
    bool plain;              // no code below 32
    bool only_tabs;          // no code below 32 but the tab
  };

  WholeLines() = default;
  // The lines of [begin, end).
  WholeLines(const char* begin, const char* end);

  // The next whole line; false when the next line is not whole in the
  // bytes, or there is none.
  bool next(Line& line);

 private:
  // One word more than the bytes take, for the mark just past the last
  // byte, which every search stops at.
  static constexpr std::size_t kWords = kMostBytes / 64 + 1;

  void mark(std::size_t at, std::uint64_t control, std::uint64_t glyph);
  // The first marked byte from from on; there is one at size_ at the latest.
  static std::size_t first_marked(const std::uint64_t* words, std::size_t from);
  // The last marked byte before end, where one is known to be.
  static std::size_t last_marked_before(const std::uint64_t* words, std::size_t end);

  const char* bytes_ = nullptr;
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  std::uint64_t control_[kWords] = {1};  // the codes below 32
  std::uint64_t glyph_[kWords] = {1};    // every byte but the space
};

}  // namespace glem2
