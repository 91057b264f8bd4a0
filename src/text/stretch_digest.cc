#include "text/stretch_digest.h"

#include <cstring>

#include "base/byte_copy.h"
#include "screen/cell_screen.h"
#include "screen/stream_screen.h"
#include "text/whole_lines.h"

namespace glem2 {

namespace {

// A window holds no more lines than this, each at least its CR LF.
constexpr std::size_t kMostLinesAWindow = WholeLines::kMostBytes / 2;
// What put_margin_line_wide may store past a line: 96 bytes at most.
constexpr std::size_t kWideRoom = 96;

}  // namespace

void StretchDigest::grow(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used,
                         std::size_t need) {
  if (used + need <= capacity) return;
  std::size_t wanted = capacity == 0 ? 64 * 1024 : capacity;
  while (wanted < used + need) wanted *= 2;
  std::unique_ptr<char[]> larger(new char[wanted]);
  if (used != 0) std::memcpy(larger.get(), bytes.get(), used);
  bytes = std::move(larger);
  capacity = wanted;
}

// Each line takes its spaces, its clean text and CR LF in out, and its
// raw line with perhaps a line end before it in the stream: a window's
// lines take no more than its bytes and that for each line.
void StretchDigest::make_room(std::size_t spaces, bool placed) {
  // And room for the stores of a line put wide.
  grow(out_, out_capacity_, out_size_,
       WholeLines::kMostBytes + kMostLinesAWindow * spaces + kWideRoom);
  if (placed) grow(stream_, stream_capacity_, stream_size_, 2 * WholeLines::kMostBytes);
}

void StretchDigest::digest(const char* begin, const char* stop, const char* end, std::size_t spaces,
                           std::size_t over, bool placed, bool counted) {
  begin_ = begin;
  entries_.clear();
  raw_ends_.clear();
  out_ends_.clear();
  stream_ends_.clear();
  columns_.clear();
  cells_.clear();
  out_size_ = 0;
  stream_size_ = 0;
  const char* at = begin;
  std::uint8_t column = 1;
  bool refused = false;
  while (at < stop && !refused) {
    // The lines are found a window at a time; a line across the window's
    // end starts the next one.
    WholeLines window(at, end);
    make_room(spaces, placed);
    const char* window_start = at;
    WholeLines::Line line;
    while (at < stop && window.next(line)) {
      Codes codes = line.codes();
      if (codes == Codes::kAny || line.clean.size() >= over) {
        refused = true;
        break;
      }
      const char* text = line.clean.data();
      const std::size_t size = line.clean.size();
      if (spaces <= 32 && size < 64 && end - text >= 64) {
        out_size_ += put_margin_line_wide(out_.get() + out_size_, spaces, text, size);
      } else {
        out_size_ += put_margin_line(out_.get() + out_size_, spaces, text, size);
      }
      if (placed) {
        char* to = stream_.get() + stream_size_;
        column = StreamScreen::place_plain_line(to, column, line.raw, codes);
        stream_size_ = static_cast<std::size_t>(to - stream_.get());
        stream_ends_.push_back(static_cast<std::uint32_t>(stream_size_));
        columns_.push_back(column);
      }
      const char* raw_end = line.raw.data() + line.raw.size();
      raw_ends_.push_back(static_cast<std::uint32_t>(raw_end - begin));
      out_ends_.push_back(static_cast<std::uint32_t>(out_size_));
      entries_.push_back(LineRun::entry(line.raw.size(), codes));
      if (counted) cells_.push_back(CellScreen::line_cells(line.raw, codes));
      at = raw_end + 2;
    }
    if (at == window_start) break;
  }
  taken_ = static_cast<std::size_t>(at - begin);
}

std::string_view StretchDigest::raw(std::size_t line) const {
  std::size_t from = line == 0 ? 0 : raw_ends_[line - 1] + 2u;
  return {begin_ + from, raw_ends_[line] - from};
}

StretchDigest::Shown StretchDigest::shown_from(std::uint8_t column, std::string& fixed) const {
  fixed.clear();
  std::size_t line = 0;
  for (; line < count(); ++line) {
    std::uint8_t supposed = line == 0 ? 1 : columns_[line - 1];
    if (column == supposed) break;
    std::string_view text = raw(line);
    std::size_t at = fixed.size();
    fixed.resize(at + text.size() + 2);
    char* to = fixed.data() + at;
    column = StreamScreen::place_plain_line(to, column, text, LineRun::codes_of(entries_[line]));
    fixed.resize(static_cast<std::size_t>(to - fixed.data()));
  }
  if (line == count()) return {stream_size_, column};
  return {line == 0 ? 0 : stream_ends_[line - 1], columns_.back()};
}

}  // namespace glem2
