#include "screen/stream_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/byte_copy.h"
#include "base/byte_scan.h"
#include "base/run_error.h"

namespace glem2 {
void StreamScreen::move_to(int row, int column) {
  if (row < 1 || row > height() || column < 1 || column > width()) {
    throw RunError(err::kIllegalFunctionCall);
  }
}

void StreamScreen::fit(std::size_t length) {
  if (fit_needs_line_end(length, used_columns(), kStreamWidth)) {
    out_.write("\r\n");
    stream_column_ = 1;
  }
}

void StreamScreen::print_plain(std::string_view text) {
  echo(text, false);
  put_raw_line(text, Codes::kNone);
}

void StreamScreen::print_at_row(int row, std::string_view text, bool plain) {
  move_to(row, 1);
  if (echoing()) {
    plain ? print_plain(text) : print(text, false);
    return;
  }
  put_raw_line(text, plain ? Codes::kNone : Codes::kAny);
}

void StreamScreen::print_run_at_row(int row, const LineRun& run) {
  if (echoing()) {
    TextScreen::print_run_at_row(row, run);
    return;
  }
  move_to(row, 1);
  const char* at = run.bytes;
  const char* const end = run.bytes_end();
  for (std::size_t line = put_plain_lines(run, 0, at, end); line != run.count;
       line = put_plain_lines(run, line, at, end)) {
    std::uint16_t entry = run.entry_at(line);
    std::size_t size = LineRun::size_of(entry);
    put_raw_line(std::string_view(at, size), LineRun::codes_of(entry));
    at += size + 2;
    ++line;
  }
}

#if defined(GLEM2_VECTOR_SCANS)
namespace {

// A line shorter than this may be copied as the whole of the 64 bytes from
// its start, and its tabs found in them, where that many bytes lie ahead
// of it on both sides.
constexpr std::size_t kReach = 64;

// The 8-bit column after the tab at tab and the glyphs and tabs that
// follow it to size, with a bit for each later tab.
std::uint8_t column_from_tab(std::uint8_t column, std::size_t tab, std::uint64_t later,
                             std::size_t size) {
  column = static_cast<std::uint8_t>(((column + tab + 8) & 248) + 1);
  std::size_t from = tab + 1;
  while (later != 0) {
    auto next = static_cast<std::size_t>(__builtin_ctzll(later));
    column = static_cast<std::uint8_t>(((column + (next - from) + 8) & 248) + 1);
    from = next + 1;
    later &= later - 1;
  }
  return static_cast<std::uint8_t>(column + (size - from));
}

// The 8-bit column after a line of fewer than kReach bytes, with a bit for
// each tab in it, from column on: a tab moves it to one past the next
// multiple of eight. A line of no tab or of one, most lines, takes no
// branch.
std::uint8_t column_over_tabs(std::uint8_t column, std::uint64_t tabs, std::size_t size) {
  auto first = static_cast<std::size_t>(__builtin_ctzll(tabs | std::uint64_t{1} << size));
  std::uint64_t later = tabs & (tabs - 1);
  if (later != 0) return column_from_tab(column, first, later, size);
  auto glyphs = static_cast<std::uint8_t>(column + size);
  auto after_tab = static_cast<std::uint8_t>(((column + first + 8) & 248) + 1 + (size - first - 1));
  // Chosen by a mask: compilers make a branch of a choice, and whether a
  // line has a tab is not to be guessed.
  unsigned mask = 0u - unsigned{tabs != 0};
  return static_cast<std::uint8_t>((after_tab & mask) | (glyphs & ~mask));
}

}  // namespace

// place_plain_line for a line of fewer than kReach bytes with kReach bytes
// readable from its start and kReach + 2 writable at to: the line end the
// fit rule may ask for is always written and kept only where it is asked
// for, and the copy and the tab scan take the same whole bytes, so that no
// branch hangs on the line's length or on whether it wraps.
std::uint8_t StreamScreen::place_near_line(char*& to, std::uint8_t column, const char* raw,
                                           std::size_t size) {
  // The fit rule, with no branch: the line is not empty, columns are used
  // and it runs past the row.
  unsigned used = (column + 255u) % 256u;
  unsigned wraps = unsigned{size != 0} & unsigned{used != 0} &
                   unsigned{size + used > static_cast<std::size_t>(kStreamWidth)};
  to[0] = '\r';
  to[1] = '\n';
  to += 2 * wraps;
  column = static_cast<std::uint8_t>((column & (wraps - 1u)) | wraps);
  std::uint64_t tabs = 0;
  for (std::size_t at = 0; at != kReach; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    tabs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(Tab::block(bytes)))} << at;
  }
  to += size;
  tabs &= (std::uint64_t{1} << size) - 1;
  return column_over_tabs(column, tabs, size);
}
#endif

// Most lines of a run hold no code but perhaps tabs: each is fitted and
// copied straight into the window, as put_raw_line would.
std::size_t StreamScreen::put_plain_lines(const LineRun& run, std::size_t line,
                                          const char*& line_start, const char* bytes_end) {
  std::size_t room;
  char* to = out_.lend(room);
  char* const end = to + room;
  const char* at = line_start;
  std::uint8_t column = stream_column_;
  for (; line != run.count; ++line) {
    std::uint16_t entry = run.entry_at(line);
    std::size_t size = LineRun::size_of(entry);
    Codes codes = LineRun::codes_of(entry);
    if (codes == Codes::kAny) break;
#if defined(GLEM2_VECTOR_SCANS)
    if (size < kReach && bytes_end - at >= static_cast<std::ptrdiff_t>(kReach) &&
        static_cast<std::size_t>(end - to) >= kReach + 2) {
      column = place_near_line(to, column, at, size);
      at += size + 2;
      continue;
    }
#else
    (void)bytes_end;
#endif
    if (static_cast<std::size_t>(end - to) < size + 2) break;
    column = place_plain_line(to, column, std::string_view(at, size), codes);
    at += size + 2;
  }
  stream_column_ = column;
  out_.took(to);
  line_start = at;
  return line;
}

// The raw line of most lines: glyphs, and perhaps tabs, which go out as
// they are and move the column alone.
void StreamScreen::put_raw_line(std::string_view text, Codes codes) {
  const char* end = text.data() + text.size();
  if (codes == Codes::kAny && find_first<StreamBreak>(text.data(), end) != end) {
    print(text, false);
    return;
  }
  fit(text.size());
  out_.write(text);
  stream_column_ = column_after(stream_column_, text, codes);
}

std::uint8_t StreamScreen::column_after(std::uint8_t column, std::string_view text, Codes codes) {
  if (codes == Codes::kNone) return static_cast<std::uint8_t>(column + text.size());
  return advanced(column, text.data(), text.data() + text.size());
}

void StreamScreen::print(std::string_view text, bool line_end_after) {
  echo(text, line_end_after);
  fit(text.size());
  // Runs up to the next byte that is more than copied go out at once.
  const char* at = text.data();
  const char* end = at + text.size();
  while (at != end) {
    const char* run = at;
    at = find_first_within<StreamBreak>(text.data(), at, end);
    if (at != run) {
      out_.write(std::string_view(run, static_cast<std::size_t>(at - run)));
      stream_column_ = advanced(stream_column_, run, at);
    }
    if (at != end) special(static_cast<std::uint8_t>(*at++));
  }
  if (line_end_after) special('\r');
}

void StreamScreen::place_blanks(std::string_view blanks) {
  echo(blanks, false);
  out_.write(blanks);
  stream_column_ = static_cast<std::uint8_t>(stream_column_ + blanks.size());
}

void StreamScreen::bell() {
  listener().before_bell();
  out_.write("\a");
}

void StreamScreen::special(std::uint8_t code) {
  switch (code) {
    case 0:
      return;
    case 10:
    case 13:
      out_.write("\r\n");
      stream_column_ = 1;
      return;
    default:  // 11 and 12
      out_.put(static_cast<char>(code));
      stream_column_ = 1;
  }
}

// The 8-bit column moves and wraps as it would byte by byte: one for a
// glyph, to one past the next multiple of eight for a tab.
std::uint8_t StreamScreen::advanced(std::uint8_t column, const char* run, const char* end) {
  const char* floor = run;
  for (;;) {
    const char* tab = find_first_within<Tab>(floor, run, end);
    column = static_cast<std::uint8_t>(column + (tab - run));
    if (tab == end) return column;
    column = static_cast<std::uint8_t>(((column + 8) & 248) + 1);
    run = tab + 1;
  }
}

}  // namespace glem2
