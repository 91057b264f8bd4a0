#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "host/byte_sink.h"
#include "screen/text_screen.h"

namespace glem2 {

// The scrolls since they were last taken, in their order: scrolls of the
// window, then at most one of the whole display, then of the window again.
// Once a scroll of the whole display has blanked the last row, a further one
// brings a blank row into the window just as a scroll of the window does, so
// shown on a display of these rows they give what every scroll in turn gives.
struct Scrolls {
  int window_first = 0;
  bool whole = false;
  int window_after = 0;
};

// The character screen as cells: a cursor with the pending column, and a
// scroll window of all rows but the last. The bell goes to the sink, which
// a renderer shares to show the cells.
class CellScreen final : public TextScreen {
 public:
  CellScreen(int width, int height, host::ByteSink& out);

  // Where the display's cursor stood when the run began.
  void start_at(int row, int column);

  void clear() override;
  void move_to(int row, int column) override;
  void print(std::string_view text, bool line_end) override;
  void print_plain(std::string_view text) override;
  // A plain text that fits the row takes a short way.
  void print_at_row(int row, std::string_view text, bool plain) override;
  bool print_short_line(std::size_t count, std::string_view text, bool plain) override;
  void bell() override;
  void teletype(std::string_view bytes) override;
  void teletype_line(std::size_t count, std::string_view text) override;
  int used_columns() const override { return column_ - 1; }

  // The scrolls since the last call, for a display to follow.
  Scrolls take_scrolls() { return std::exchange(scrolls_, Scrolls{}); }

  int row() const override { return row_; }
  int column() const override { return column_; }
  Cell at(int row, int column) const override {
    std::size_t i = index(row, column);
    return Cell{codes_[i], attrs_[i], known_[i] != 0};
  }

 private:
  void place_blanks(std::string_view blanks) override { place_wrapping(blanks); }
  int slot_of(int row) const {
    return row == height_ ? bottom_slot_ : window_slots_[window_start_ + row - 1];
  }
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(slot_of(row)) * width_ + (column - 1);
  }
  int window_bottom() const { return height_ - 1; }
  void take_start_scroll();
  void scroll(ScrollKind kind);
  void step_window_slots();
  void line_end();
  void place(std::uint8_t code);
  // Cells of one row from column on.
  [[gnu::always_inline]] void set_cells(int row, int column, const std::uint8_t* codes,
                                        std::size_t count);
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
  void blank_rows(int first, int last);
  [[gnu::always_inline]] void shown(const std::uint8_t* codes, std::size_t count);
  [[gnu::noinline]] void mark_known(int slot, std::size_t at, std::size_t count);
  void note_if_known(int slot);

  host::ByteSink& out_;
  // The cells, a field to an array, so that a run of glyphs is three block
  // copies.
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint8_t> attrs_;
  std::vector<std::uint8_t> known_;
  // Where each row's cells are stored, so that a scroll moves no cell: the
  // window's rows are the slots from window_start_ on, and a scroll of the
  // window steps one on, with room for as many steps again before the list
  // is moved back to its start.
  std::vector<int> window_slots_;
  int window_start_ = 0;
  int bottom_slot_;                      // the last row's
  std::vector<std::uint8_t> row_known_;  // per slot: every cell of the row is known
  int row_ = 1;
  int column_ = 1;
  bool start_scroll_ = false;
  Scrolls scrolls_;
};

}  // namespace glem2
