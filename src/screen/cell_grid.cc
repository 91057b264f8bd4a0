#include "screen/cell_grid.h"

namespace glem2 {

CellGrid::CellGrid(int width, int height)
    : width_(width),
      height_(height),
      codes_(static_cast<std::size_t>(width) * height, ' '),
      attrs_(codes_.size(), kAttribute),
      known_(codes_.size(), 0),
      window_slots_(2 * static_cast<std::size_t>(height - 1)),
      bottom_slot_(height - 1),
      row_known_(static_cast<std::size_t>(height), 0) {
  for (int row = 0; row < height - 1; ++row) window_slots_[row] = row;
}

void CellGrid::set_blanks_then(int row, int column, std::size_t count, std::string_view text) {
  int slot = slot_of(row);
  std::size_t at = static_cast<std::size_t>(slot) * width_ + (column - 1);
  std::uint8_t* cells = codes_.data() + at;
  std::memset(cells, ' ', count);
  if (!text.empty()) std::memcpy(cells + count, text.data(), text.size());
  if (!row_known_[slot]) mark_known(slot, at, count + text.size());
}

// Once all of a row is known, its cells need no more marking.
void CellGrid::mark_known(int slot, std::size_t at, std::size_t count) {
  std::memset(&known_[at], 1, count);
  note_if_known(slot);
}

void CellGrid::note_if_known(int slot) {
  auto width = static_cast<std::size_t>(width_);
  const std::uint8_t* row = &known_[static_cast<std::size_t>(slot) * width];
  row_known_[slot] = std::memchr(row, 0, width) == nullptr ? 1 : 0;
}

void CellGrid::blank_rows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    set_cells(row, 1, nullptr, static_cast<std::size_t>(width_));
  }
}

void CellGrid::scroll(ScrollKind kind) {
  // Past the screen's height a count moves nothing more on a display, so it
  // stops there and never runs over.
  if (scrolls_.whole) {
    scrolls_.window_after += scrolls_.window_after < height_ ? 1 : 0;
  } else if (kind == ScrollKind::kWhole) {
    scrolls_.whole = true;
  } else {
    scrolls_.window_first += scrolls_.window_first < height_ ? 1 : 0;
  }
  step_window_slots();
  if (kind == ScrollKind::kWhole) {
    // The last row moves up into the window, and the row that left at the
    // top comes in below it.
    std::swap(window_slots_[window_start_ + window_bottom() - 1], bottom_slot_);
    blank_rows(height_, height_);
    return;
  }
  blank_rows(window_bottom(), window_bottom());
}

void CellGrid::step_window_slots() {
  auto rows = static_cast<std::size_t>(window_bottom());
  if (static_cast<std::size_t>(window_start_) == rows) {
    std::memcpy(window_slots_.data(), window_slots_.data() + rows, rows * sizeof(int));
    window_start_ = 0;
  }
  window_slots_[window_start_ + rows] = window_slots_[window_start_];
  ++window_start_;
}

}  // namespace glem2
