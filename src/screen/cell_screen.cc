#include "screen/cell_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/byte_copy.h"
#include "base/byte_scan.h"
#include "base/run_error.h"

namespace glem2 {
namespace {

constexpr int kTabWidth = 8;

// Hands the runs of a text between its codes, those for which Test holds,
// to glyphs, and each code to act, in their order.
template <typename Test, typename Glyphs, typename Act>
[[gnu::always_inline]] inline void split_at_codes(std::string_view text, Glyphs glyphs, Act act) {
#if defined(GLEM2_VECTOR_SCANS)
  if (text.size() >= 16 && text.size() <= 64) {
    // In a short text, where all its codes lie is known in one look.
    std::uint64_t codes = mask_of<Test>(text.data(), text.size());
    std::size_t from = 0;
    for (; codes != 0; codes &= codes - 1) {
      auto at = static_cast<std::size_t>(__builtin_ctzll(codes));
      if (at != from) glyphs(text.substr(from, at - from));
      act(static_cast<std::uint8_t>(text[at]));
      from = at + 1;
    }
    if (from != text.size()) glyphs(text.substr(from));
    return;
  }
#endif
  // In a longer one each code is looked for from the one before.
  const char* at = text.data();
  const char* end = at + text.size();
  while (at != end) {
    const char* run = at;
    at = find_first_within<Test>(text.data(), at, end);
    if (at != run) glyphs(std::string_view(run, static_cast<std::size_t>(at - run)));
    if (at == end) break;
    act(static_cast<std::uint8_t>(*at++));
  }
}

}  // namespace

CellScreen::CellScreen(int width, int height, host::ByteSink& out)
    : TextScreen(width, height),
      out_(out),
      grid_(width, height),
      row_cells_(static_cast<std::size_t>(width) + kTabWidth) {}

void CellScreen::start_at(int row, int column) {
  column_ = std::clamp(column, 1, width_);
  row_ = std::clamp(row, 1, height_);
  if (row_ == height_) {
    // The cursor may not start outside the scroll window; the first action
    // makes room for it by scrolling once.
    row_ = window_bottom();
    start_scroll_ = true;
  }
}

void CellScreen::take_start_scroll() {
  if (!start_scroll_) return;
  start_scroll_ = false;
  grid_.scroll(ScrollKind::kWindow);
}

// Cells from the cursor on, within its row, and the cursor past them.
// While the printer echo is on, the paper gets what the cells show: the
// glyphs placed, blanks for a tab, CR LF for every line end.
inline void CellScreen::put_at_cursor(const std::uint8_t* codes, std::size_t count) {
  grid_.set_cells(row_, column_, codes, count);
  column_ += static_cast<int>(count);
  if (!echoing() || count == 0) return;
  listener().echo(codes == nullptr ? blanks(count)
                                   : std::string_view(reinterpret_cast<const char*>(codes), count));
}

void CellScreen::line_end() {
  if (echoing()) listener().echo("\r\n");
  take_start_scroll();
  column_ = 1;
  if (row_ < window_bottom()) {
    ++row_;
    return;
  }
  grid_.scroll(ScrollKind::kWindow);
  row_ = window_bottom();
}

void CellScreen::place(std::uint8_t code) {
  take_start_scroll();
  if (column_ > width_) line_end();
  put_at_cursor(&code, 1);
}

void CellScreen::place_run(std::string_view text) {
  take_start_scroll();
  put_at_cursor(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void CellScreen::act(std::uint8_t code) {
  if (code == 7) {
    bell();
    return;
  }
  take_start_scroll();
  switch (code) {
    case 9:
      // Spaces to the next tab stop, wrapping as one by one would.
      do {
        if (column_ > width_) line_end();
        int stop = column_ + kTabWidth - (column_ - 1) % kTabWidth;
        int end = std::min(stop, width_ + 1);
        put_at_cursor(nullptr, static_cast<std::size_t>(end - column_));
      } while ((column_ - 1) % kTabWidth != 0);
      break;
    case 10:
    case 13:
      line_end();
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      break;
    case 12:
      grid_.blank_rows(1, window_bottom());
      row_ = 1;
      column_ = 1;
      break;
    case 28:
      if (column_ < width_) {
        ++column_;
      } else if (row_ < window_bottom()) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1 && row_ <= window_bottom()) {
        --row_;
        column_ = width_;
      }
      break;
    case 30:
      if (row_ > 1 && row_ <= window_bottom()) --row_;
      break;
    case 31:
      if (row_ < window_bottom()) ++row_;
      break;
    default:
      place(code);
  }
}

inline void CellScreen::place_glyphs(std::string_view glyphs) {
  if (glyphs.empty()) return;
  if (!start_scroll_ && static_cast<int>(glyphs.size()) <= width_ - column_ + 1) {
    // Most runs end within the row.
    put_at_cursor(reinterpret_cast<const std::uint8_t*>(glyphs.data()), glyphs.size());
    return;
  }
  place_wrapping(glyphs);
}

// The glyph rule for a run: fill what is left of the row, wrap, go on.
void CellScreen::place_wrapping(std::string_view glyphs) {
  while (!glyphs.empty()) {
    if (column_ > width_) line_end();
    std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
    std::size_t take = std::min(room, glyphs.size());
    place_run(glyphs.substr(0, take));
    glyphs.remove_prefix(take);
  }
}

void CellScreen::print_plain(std::string_view text) {
  if (fit_needs_line_end(text.size(), column_ - 1, width_)) line_end();
  place_glyphs(text);
}

bool CellScreen::fits_row_at_once(int row, std::string_view text, bool plain) const {
  return plain && !text.empty() && static_cast<int>(text.size()) <= width_ && takes_cells_at(row);
}

void CellScreen::print_at_row(int row, std::string_view text, bool plain) {
  if (!fits_row_at_once(row, text, plain)) {
    move_to(row, 1);
    plain ? print_plain(text) : print(text, false);
    return;
  }
  row_ = row;
  grid_.set_cells(row, 1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  column_ = 1 + static_cast<int>(text.size());
}

// Lines of glyphs, or of glyphs and tabs, that each end within the row
// leave on it, column by column, what the last of them to reach that
// column put there (a tab's blanks up to its stop), and the cursor after
// the last: so a stretch of them is told apart by their entries alone and
// drawn from its last line back, each line only where no later one
// reaches, and a tabbed line's cells are made only if it shows. A line of
// them that runs past the row fills the whole of it first, so a stretch
// that one ends shows nothing at all, and that line wraps as it goes. Any
// other line is printed in its turn.
void CellScreen::print_run_at_row(int row, const LineRun& run) {
  // Left uninitialised: only those of a stretch are set.
  std::uint8_t cells_of[LineRun::kMostLines];
  const auto width = static_cast<std::size_t>(width_);
  // A count of kManyCells runs past any row this screen has.
  const bool known_cells = run.cells != nullptr && width < LineRun::kManyCells;
  const char* at = run.bytes;
  std::size_t line = 0;
  while (line != run.count) {
    const std::size_t first = line;
    std::size_t widest = 0;
    if (takes_cells_at(row)) {
      for (; line != run.count && line - first < LineRun::kMostLines; ++line) {
        std::uint16_t entry = run.entry_at(line);
        std::size_t size = LineRun::size_of(entry);
        Codes codes = LineRun::codes_of(entry);
        if (codes == Codes::kAny) break;
        std::size_t cells = codes == Codes::kNone || size > width ? size
                            : known_cells                         ? run.cells[line]
                                          : tabbed_cells(std::string_view(at, size));
        if (cells > width) break;
        cells_of[line - first] = static_cast<std::uint8_t>(cells);
        widest = std::max(widest, cells);
        // The stretch is drawn from its last line back, over bytes written
        // on another core: they are asked for now, in their order.
        __builtin_prefetch(at);
        at += size + 2;
      }
    }
    if (line == run.count || LineRun::codes_of(run.entry_at(line)) == Codes::kAny ||
        line - first == LineRun::kMostLines) {
      if (line != first) draw_stretch(row, run, first, line, at - 2, widest, cells_of);
      if (line == run.count) return;
      if (line - first == LineRun::kMostLines) continue;
    }
    std::uint16_t entry = run.entry_at(line);
    std::size_t size = LineRun::size_of(entry);
    std::string_view text(at, size);
    Codes codes = LineRun::codes_of(entry);
    if (codes != Codes::kAny && takes_cells_at(row)) {
      place_long_line(row, text, codes);
    } else {
      print_at_row(row, text, codes == Codes::kNone);
    }
    at += size + 2;
    ++line;
  }
}

// From the last line back: a line of glyphs, or of glyphs and tabs, that
// ends within the row shows only where no later one reaches, and none of
// them shows before a later one that runs past the row, which fills the
// whole row before it wraps; such a line always shows, its wrap reaching
// past the row. Before a line with other codes every line may show. The
// last line places the cursor. How far a line reaches is told by its cells
// alone: without them every line may show.
std::size_t CellScreen::lines_that_show(const LineRun& run, std::uint16_t* shown) const {
  const auto width = static_cast<std::size_t>(width_);
  if (run.cells == nullptr || width >= LineRun::kManyCells || run.count < 2) return run.count;
  const std::size_t last = run.count - 1;
  if (LineRun::codes_of(run.entry_at(last)) == Codes::kAny) return run.count;
  shown[0] = static_cast<std::uint16_t>(last);
  std::size_t kept = 1;
  std::size_t covered = std::min<std::size_t>(run.cells[last], width);
  for (std::size_t line = last; line-- > 0;) {
    if (LineRun::codes_of(run.entry_at(line)) == Codes::kAny) {
      for (std::size_t earlier = line + 1; earlier-- > 0;) {
        shown[kept++] = static_cast<std::uint16_t>(earlier);
      }
      return kept;
    }
    // Most lines of a run show nothing: each line's place is written, and
    // kept or written over, without a branch.
    const std::size_t cells = run.cells[line];
    const bool shows = cells > covered;
    shown[kept] = static_cast<std::uint16_t>(line);
    kept += shows;
    covered = shows ? std::min(cells, width) : covered;
  }
  return kept;
}

// A line of glyphs, or of glyphs and tabs, that runs past the row, as
// print_at_row places it: from the row's first column, wrapping; its tabs
// are blanks up to stops that, the row's width being a multiple of eight,
// lie where they would on one long row.
void CellScreen::place_long_line(int row, std::string_view text, Codes codes) {
  if (codes != Codes::kNone && width_ % kTabWidth != 0) {
    print_at_row(row, text, false);
    return;
  }
  row_ = row;
  column_ = 1;
  if (codes == Codes::kNone) {
    place_wrapping(text);
    return;
  }
  if (long_cells_.size() < (text.size() + 1) * kTabWidth) {
    long_cells_.resize((text.size() + 1) * kTabWidth);
  }
  std::size_t cells = expand_tabs(text, 1, long_cells_.data());
  place_wrapping(std::string_view(reinterpret_cast<const char*>(long_cells_.data()), cells));
}

// The lines from first to end of the run, whose text ends at last_end,
// each taking its cells_of (counted from first), the widest widest: from
// the last back, until the lines drawn cover as much of the row as any of
// them does.
void CellScreen::draw_stretch(int row, const LineRun& run, std::size_t first, std::size_t end,
                              const char* last_end, std::size_t widest,
                              const std::uint8_t* cells_of) {
  std::size_t covered = 0;
  const char* text_end = last_end;
  for (std::size_t line = end; line-- > first && covered < widest;) {
    std::uint16_t entry = run.entry_at(line);
    std::size_t size = LineRun::size_of(entry);
    text_end -= size;
    std::size_t cells = cells_of[line - first];
    if (cells > covered) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_end);
      if (LineRun::codes_of(entry) == Codes::kTabs) {
        expand_tabs(std::string_view(text_end, size), 1, row_cells_.data());
        bytes = row_cells_.data();
      }
      grid_.set_cells(row, static_cast<int>(covered) + 1, bytes + covered, cells - covered);
      covered = cells;
    }
    text_end -= 2;
  }
  row_ = row;
  column_ = 1 + static_cast<int>(cells_of[end - 1 - first]);
}

// The cells a text of glyphs and tabs takes from column 1.
std::size_t CellScreen::tabbed_cells(std::string_view text) {
#if defined(GLEM2_VECTOR_SCANS)
  if (text.size() >= 16 && text.size() <= 64) {
    // A line's tabs at once, as bits.
    std::size_t size = 0;
    std::size_t from = 0;
    for (std::uint64_t tabs = mask_of<Tab>(text.data(), text.size()); tabs != 0; tabs &= tabs - 1) {
      auto tab = static_cast<std::size_t>(__builtin_ctzll(tabs));
      size += tab - from;
      size += kTabWidth - size % kTabWidth;
      from = tab + 1;
    }
    return size + text.size() - from;
  }
#endif
  const char* floor = text.data();
  const char* at = floor;
  const char* end = at + text.size();
  std::size_t size = 0;
  for (;;) {
    const char* tab = find_first_within<Tab>(floor, at, end);
    size += static_cast<std::size_t>(tab - at);
    if (tab == end) return size;
    size += kTabWidth - size % kTabWidth;
    at = tab + 1;
  }
}

// A tab is blanks up to its stop. The cells have room for a tab's worth
// past those made: a tab's blanks go as one store of as many as a tab may
// take, and the glyphs between tabs as the short copies of a line.
std::size_t CellScreen::expand_tabs(std::string_view text, int column, std::uint8_t* cells) {
  static constexpr char kTabOfBlanks[kTabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char* floor = text.data();
  const char* at = floor;
  const char* end = at + text.size();
  auto* to = reinterpret_cast<char*>(cells);
  std::size_t size = 0;
  for (;;) {
    const char* tab = find_first_within<Tab>(floor, at, end);
    auto run = static_cast<std::size_t>(tab - at);
    copy_bytes(to + size, at, run);
    size += run;
    if (tab == end) return size;
    int at_column = column + static_cast<int>(size);
    std::memcpy(to + size, kTabOfBlanks, kTabWidth);
    size += static_cast<std::size_t>(kTabWidth - (at_column - 1) % kTabWidth);
    at = tab + 1;
  }
}

bool CellScreen::print_short_line(std::size_t count, std::string_view text, bool plain) {
  auto width = static_cast<std::size_t>(width_);
  if (echoing() || start_scroll_ || count >= width || text.size() > width) return false;
  if (plain && count + text.size() <= static_cast<std::size_t>(width_ - column_ + 1)) {
    // Most lines fit the row from the cursor, where no fit rule acts.
    place_run_with_blanks(count, text);
    line_end();
    return true;
  }
  return print_short_line_fitting(count, text, plain);
}

bool CellScreen::print_short_line_fitting(std::size_t count, std::string_view text, bool plain) {
  // The spaces run on from the cursor by the glyph rule: spaces that would
  // wrap take the long way. The text starts by the fit rule; no longer than
  // a row, it then fits what is left of it, but its tabs may not.
  if (static_cast<int>(count) > width_ - column_ + 1) return false;
  int text_at = column_ + static_cast<int>(count);
  bool text_new_row = fit_needs_line_end(text.size(), text_at - 1, width_);
  if (text_new_row) text_at = 1;
  if (!plain && !tabbed_within_row(text, text_at)) return false;
  if (count != 0) grid_.set_cells(row_, column_, nullptr, count);
  column_ += static_cast<int>(count);
  if (text_new_row) line_end();
  if (plain && !text.empty()) {
    grid_.set_cells(row_, column_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    column_ += static_cast<int>(text.size());
  } else {
    place_tabbed(text);
  }
  line_end();
  return true;
}

// count blanks, then the text, from the cursor, all within the row.
void CellScreen::place_run_with_blanks(std::size_t count, std::string_view text) {
  grid_.set_blanks_then(row_, column_, count, text);
  column_ += static_cast<int>(count + text.size());
}

// Whether a text holds no code but tabs, and ends within the row when
// placed from column.
bool CellScreen::tabbed_within_row(std::string_view text, int column) const {
  const char* at = text.data();
  const char* end = at + text.size();
  for (;;) {
    const char* code = find_first<ScreenControl>(at, end);
    column += static_cast<int>(code - at);
    if (code == end) return column <= width_ + 1;
    if (*code != '\t') return false;
    column += kTabWidth - (column - 1) % kTabWidth;
    at = code + 1;
  }
}

// Glyphs and tabs that end within the row.
void CellScreen::place_tabbed(std::string_view text) {
  std::size_t size = expand_tabs(text, column_, row_cells_.data());
  if (size == 0) return;
  grid_.set_cells(row_, column_, row_cells_.data(), size);
  column_ += static_cast<int>(size);
}

void CellScreen::print(std::string_view text, bool line_end_after) {
  if (fit_needs_line_end(text.size(), column_ - 1, width_)) line_end();
  // Runs of glyphs go into the cells a row at a time, which gives the same
  // cells as placing them one by one; the control codes act in between.
  split_at_codes<ScreenControl>(
      text, [this](std::string_view glyphs) { place_glyphs(glyphs); },
      [this](std::uint8_t code) { act_in_text(code); });
  if (line_end_after) line_end();
}

inline void CellScreen::act_in_text(std::uint8_t code) {
  if (code == 9 && !start_scroll_ && column_ <= width_ - kTabWidth + 1) {
    // A tab within the row: blanks up to its stop.
    int stop = column_ + kTabWidth - (column_ - 1) % kTabWidth;
    put_at_cursor(nullptr, static_cast<std::size_t>(stop - column_));
    return;
  }
  act(code);
}

void CellScreen::clear() {
  take_start_scroll();
  grid_.blank_rows(1, height_);
  row_ = 1;
  column_ = 1;
}

void CellScreen::move_to(int row, int column) {
  if (row < 1 || row > height_ || column < 1 || column > width_) {
    throw RunError(err::kIllegalFunctionCall);
  }
  take_start_scroll();
  row_ = row;
  column_ = column;
}

void CellScreen::bell() {
  listener().before_bell();
  out_.write("\a");
  // On the console the beep sounds now, not with the next frame.
  out_.flush();
}

// Placed bytes go into the row a run at a time, as one by one would: past
// the last column the next byte starts a new line.
inline void CellScreen::teletype_cells(const std::uint8_t* codes, std::size_t count) {
  while (count != 0) {
    take_start_scroll();
    if (column_ > width_) {
      column_ = 1;
      teletype_act(10);
    }
    std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
    std::size_t take = std::min(room, count);
    grid_.set_cells(row_, column_, codes, take);
    column_ += static_cast<int>(take);
    if (codes != nullptr) codes += take;
    count -= take;
  }
}

inline void CellScreen::teletype_act(std::uint8_t code) {
  take_start_scroll();
  switch (code) {
    case 7:
      bell();
      break;
    case 8:
      if (column_ > 1) column_ = std::min(column_, width_) - 1;
      break;
    case 13:
      column_ = 1;
      break;
    default:  // the line feed
      if (row_ < height_) {
        ++row_;
      } else {
        grid_.scroll(ScrollKind::kWhole);
      }
  }
}

void CellScreen::teletype(std::string_view bytes) {
  split_at_codes<TeletypeControl>(
      bytes,
      [this](std::string_view glyphs) {
        teletype_cells(reinterpret_cast<const std::uint8_t*>(glyphs.data()), glyphs.size());
      },
      [this](std::uint8_t code) { teletype_act(code); });
}

void CellScreen::teletype_line(std::size_t count, std::string_view text) {
  teletype_cells(nullptr, count);
  teletype(text);
  teletype_act(13);
  teletype_act(10);
}

}  // namespace glem2
