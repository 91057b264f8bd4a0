#include "screen/renderer.h"

#include <algorithm>

#include "host/terminal.h"

namespace glem2 {
namespace {

void move_cursor(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

Renderer::Renderer(CellScreen& model, ByteSink& terminal, GlyphSet glyphs, int rows, int columns)
    : model_(model),
      terminal_(terminal),
      glyphs_(glyphs),
      rows_(rows),
      columns_(columns),
      shadow_(static_cast<std::size_t>(model.width()) * model.height()) {}

int Renderer::visible_rows() const {
  return std::min(rows_, model_.height());
}
int Renderer::visible_columns() const {
  return std::min(columns_, model_.width());
}

int Renderer::region_bottom(ScrollKind kind) const {
  int bottom = kind == ScrollKind::kWindow ? model_.height() - 1 : model_.height();
  return std::min(bottom, rows_);
}

Cell& Renderer::shadow(int row, int column) {
  return shadow_[static_cast<std::size_t>(row - 1) * model_.width() + (column - 1)];
}

void Renderer::set_region(std::string& out, int bottom) const {
  out += "\x1b[1;";
  out += std::to_string(bottom);
  out += 'r';
}

void Renderer::begin() {
  std::string out;
  set_region(out, region_bottom(ScrollKind::kWindow));
  move_cursor(out, std::min(model_.row(), rows_), std::min(model_.column(), visible_columns()));
  terminal_.write(out);
  terminal_.flush();
  set_emergency_sequence(restore_sequence());
}

// The model's scrolls since the last frame are replayed, in their order,
// before the cells are drawn.
void Renderer::emit_scrolls(std::string& out) {
  Scrolls scrolls = model_.take_scrolls();
  if (scrolls.window_first != 0) emit_scroll_run(out, ScrollKind::kWindow, scrolls.window_first);
  if (scrolls.whole) emit_scroll_run(out, ScrollKind::kWhole, 1);
  if (scrolls.window_after != 0) emit_scroll_run(out, ScrollKind::kWindow, scrolls.window_after);
}

void Renderer::emit_scroll_run(std::string& out, ScrollKind kind, int scrolls) {
  int bottom = region_bottom(kind);
  int count = std::min(scrolls, bottom);
  bool whole = kind == ScrollKind::kWhole;
  if (whole) set_region(out, bottom);
  move_cursor(out, bottom, 1);
  out.append(static_cast<std::size_t>(count), '\n');
  if (whole) set_region(out, region_bottom(ScrollKind::kWindow));
  // The shadow follows: rows move up, the rows that come in are blank.
  int width = model_.width();
  auto first = shadow_.begin();
  auto end = first + static_cast<std::ptrdiff_t>(bottom) * width;
  std::move(first + static_cast<std::ptrdiff_t>(count) * width, end, first);
  Cell blank;
  blank.known = true;
  std::fill(end - static_cast<std::ptrdiff_t>(count) * width, end, blank);
}

void Renderer::emit_cells(std::string& out) {
  int columns = visible_columns();
  for (int row = 1; row <= visible_rows(); ++row) {
    int next_column = 0;  // where the terminal's cursor stands, if in this row
    for (int column = 1; column <= columns; ++column) {
      Cell want = model_.at(row, column);
      Cell& have = shadow(row, column);
      if (!want.known || (have.known && have == want)) continue;
      if (!colours_reset_) {
        out += "\x1b[m";
        colours_reset_ = true;
      }
      if (next_column != column) move_cursor(out, row, column);
      out += glyph_bytes(want.code, glyphs_);
      have = want;
      // At the last column the terminal's cursor waits to wrap; move anew.
      next_column = column < columns_ ? column + 1 : 0;
    }
  }
}

void Renderer::emit_cursor(std::string& out) const {
  move_cursor(out, std::min(model_.row(), rows_),
              std::min({model_.column(), model_.width(), columns_}));
}

void Renderer::refresh() {
  if (released_) return;
  std::string out;
  emit_scrolls(out);
  emit_cells(out);
  bool moved = model_.row() != shown_row_ || model_.column() != shown_column_;
  if (out.empty() && !moved) return;
  std::string frame = "\x1b[?25l";
  frame += out;
  emit_cursor(frame);
  frame += "\x1b[?25h";
  shown_row_ = model_.row();
  shown_column_ = model_.column();
  terminal_.write(frame);
  terminal_.flush();
  set_emergency_sequence(restore_sequence());
}

// A terminal that changed its size may have moved, wrapped or brought back
// rows, and scrolled with a region of its own meanwhile: nothing it shows
// can be trusted. It is cleared whole and the model drawn on it anew.
void Renderer::resize(int rows, int columns) {
  if (released_) return;
  rows_ = rows;
  columns_ = columns;
  Cell blank;
  blank.known = true;
  std::fill(shadow_.begin(), shadow_.end(), blank);
  model_.take_scrolls();
  std::string out = "\x1b[r\x1b[m\x1b[H\x1b[2J";
  colours_reset_ = true;
  set_region(out, region_bottom(ScrollKind::kWindow));
  terminal_.write(out);
  shown_row_ = 0;
  refresh();
}

std::string Renderer::restore_sequence() const {
  std::string out = "\x1b[r";
  emit_cursor(out);
  out += "\x1b[?25h";
  return out;
}

void Renderer::release() {
  refresh();
  if (released_) return;
  released_ = true;
  terminal_.write(restore_sequence());
  terminal_.flush();
  set_emergency_sequence("");
}

}  // namespace glem2
