#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/byte_sink.h"
#include "screen/cell_grid.h"
#include "screen/text_screen.h"

namespace glem2 {

// The character screen's rules over its cells: a cursor with the pending
// column, the fit and glyph rules, the control codes, the teletype's bytes,
// and short ways for the texts most runs print, which give the cells the
// rules give. The bell goes to the sink, which a renderer shares to show
// the cells.
class CellScreen final : public TextScreen {
 public:
  CellScreen(int width, int height, host::ByteSink& out);

  // How many cells glyphs and tabs take from column 1.
  static std::size_t tabbed_cells(std::string_view text);
  // The same for a line of a LineRun: at most LineRun::kManyCells.
  static std::uint8_t line_cells(std::string_view text, Codes codes) {
    std::size_t cells = codes == Codes::kTabs ? tabbed_cells(text) : text.size();
    return static_cast<std::uint8_t>(cells < LineRun::kManyCells ? cells : LineRun::kManyCells);
  }

  // Where the display's cursor stood when the run began.
  void start_at(int row, int column);

  void clear() override;
  void move_to(int row, int column) override;
  void print(std::string_view text, bool line_end) override;
  void print_plain(std::string_view text) override;
  // A plain text that fits the row takes a short way.
  void print_at_row(int row, std::string_view text, bool plain) override;
  void print_run_at_row(int row, const LineRun& run) override;
  bool takes_line_cells() const override { return true; }
  std::size_t lines_that_show(const LineRun& run, std::uint16_t* shown) const override;
  bool print_short_line(std::size_t count, std::string_view text, bool plain) override;
  void bell() override;
  void teletype(std::string_view bytes) override;
  void teletype_line(std::size_t count, std::string_view text) override;
  int used_columns() const override { return column_ - 1; }

  // The scrolls since the last call, for a display to follow.
  Scrolls take_scrolls() { return grid_.take_scrolls(); }

  int row() const override { return row_; }
  int column() const override { return column_; }
  Cell at(int row, int column) const override { return grid_.at(row, column); }

 private:
  // Whether print_at_row of the text only sets the row's first cells and
  // the cursor.
  bool fits_row_at_once(int row, std::string_view text, bool plain) const;
  // Whether a text printed at the row goes into its cells as they are
  // placed, with no scroll to come first and nothing echoed.
  bool takes_cells_at(int row) const {
    return !echoing() && !start_scroll_ && row >= 1 && row <= height_;
  }
  // The cells of glyphs and tabs that end within the row, placed from
  // column on, into cells with room for a tab's blanks past them; returns
  // how many.
  static std::size_t expand_tabs(std::string_view text, int column, std::uint8_t* cells);
  void place_long_line(int row, std::string_view text, Codes codes);
  void draw_stretch(int row, const LineRun& run, std::size_t first, std::size_t end,
                    const char* last_end, std::size_t widest, const std::uint8_t* cells_of);
  void place_blanks(std::string_view blanks) override { place_wrapping(blanks); }
  int window_bottom() const { return height_ - 1; }
  void take_start_scroll();
  void line_end();
  void place(std::uint8_t code);
  void place_run(std::string_view text);
  void act(std::uint8_t code);
  [[gnu::always_inline]] void act_in_text(std::uint8_t code);
  [[gnu::always_inline]] void place_glyphs(std::string_view glyphs);
  [[gnu::noinline]] void place_wrapping(std::string_view glyphs);
  void place_run_with_blanks(std::size_t count, std::string_view text);
  [[gnu::noinline]] bool print_short_line_fitting(std::size_t count, std::string_view text,
                                                  bool plain);
  bool tabbed_within_row(std::string_view text, int column) const;
  void place_tabbed(std::string_view text);
  // Bytes placed from the cursor on, blanks for no codes.
  [[gnu::always_inline]] void teletype_cells(const std::uint8_t* codes, std::size_t count);
  [[gnu::always_inline]] void teletype_act(std::uint8_t code);
  [[gnu::always_inline]] void put_at_cursor(const std::uint8_t* codes, std::size_t count);

  host::ByteSink& out_;
  CellGrid grid_;
  int row_ = 1;
  int column_ = 1;
  bool start_scroll_ = false;
  // The cells of a tabbed text placed at the cursor, or of a run's line,
  // and a tab's blanks more.
  std::vector<std::uint8_t> row_cells_;
  // The cells of a long tabbed line, a row's worth after another.
  std::vector<std::uint8_t> long_cells_;
};

}  // namespace glem2
