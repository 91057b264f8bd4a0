#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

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

// The cells of the screen and their rows: a scroll window of all rows but
// the last, and that last row. A scroll moves no cell; it changes which
// stored row stands where, and is counted for a display to follow.
class CellGrid {
 public:
  CellGrid(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int window_bottom() const { return height_ - 1; }

  // Cells of one row from column on: the codes, or blanks for none.
  [[gnu::always_inline]] void set_cells(int row, int column, const std::uint8_t* codes,
                                        std::size_t count) {
    int slot = slot_of(row);
    std::size_t at = static_cast<std::size_t>(slot) * width_ + (column - 1);
    if (codes == nullptr) {
      std::memset(&codes_[at], ' ', count);
    } else {
      std::memcpy(&codes_[at], codes, count);
    }
    // Every cell the run writes has the one attribute the cells start with.
    if (!row_known_[slot]) mark_known(slot, at, count);
  }
  // count blanks, then the text, from column on, all within the row.
  void set_blanks_then(int row, int column, std::size_t count, std::string_view text);
  void blank_rows(int first, int last);
  void scroll(ScrollKind kind);

  // The scrolls since the last call, for a display to follow.
  Scrolls take_scrolls() { return std::exchange(scrolls_, Scrolls{}); }

  Cell at(int row, int column) const {
    std::size_t i = index(row, column);
    return Cell{codes_[i], attrs_[i], known_[i] != 0};
  }

 private:
  int slot_of(int row) const {
    return row == height_ ? bottom_slot_ : window_slots_[window_start_ + row - 1];
  }
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(slot_of(row)) * width_ + (column - 1);
  }
  void step_window_slots();
  [[gnu::noinline]] void mark_known(int slot, std::size_t at, std::size_t count);
  void note_if_known(int slot);

  int width_;
  int height_;
  // The cells, a field to an array, so that a run of glyphs is three block
  // copies.
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint8_t> attrs_;
  std::vector<std::uint8_t> known_;
  // Where each row's cells are stored: the window's rows are the slots from
  // window_start_ on, and a scroll of the window steps one on, with room for
  // as many steps again before the list is moved back to its start.
  std::vector<int> window_slots_;
  int window_start_ = 0;
  int bottom_slot_;                      // the last row's
  std::vector<std::uint8_t> row_known_;  // per slot: every cell of the row is known
  Scrolls scrolls_;
};

}  // namespace glem2
