#include "screen/renderer.h"

#include <algorithm>

namespace glem2 {
namespace {

// Puts the whole display back as the scroll region and the cursor where it
// was, which a plain reset of the region would move to the top.
constexpr std::string_view kGiveBack =
    "\x1b"
    "7\x1b[r\x1b"
    "8";

void move_cursor(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

std::string notice(int rows, int columns) {
  return "glem2 needs a terminal of 80 columns and 25 rows; this one is " +
         std::to_string(columns) + " by " + std::to_string(rows) + ". The conversion goes on.";
}

}  // namespace

Renderer::Renderer(CellScreen& model, host::ByteSink& terminal, GlyphSet glyphs,
                   host::TerminalSize size, int start_row)
    : model_(model),
      terminal_(terminal),
      glyphs_(glyphs),
      rows_(size.rows),
      columns_(size.columns),
      // The block ends at the cursor's row, so that the cursor stands on the
      // model's last row as on the old screen, or begins at the first row.
      top_(start_row - (model.height() - 1)),
      shadow_(static_cast<std::size_t>(model.width()) * model.height()) {
  place_block();
}

host::Position Renderer::model_position(host::Position on_terminal) const {
  return host::Position{std::clamp(on_terminal.row - top_ + 1, 1, model_.height()),
                        std::clamp(on_terminal.column, 1, model_.width())};
}

// Two rows at least: the scroll window needs one of its own beside the last.
bool Renderer::shows_screen() const {
  return columns_ >= model_.width() && rows_ >= 2;
}

int Renderer::first_shown_row() const {
  return std::max(1, 2 - top_);
}
int Renderer::last_shown_row() const {
  return std::min(model_.height(), rows_ - top_ + 1);
}

// The block stays where it is while it fits, moves up just enough when it
// does not, and in a shorter terminal keeps its last row on the last row.
void Renderer::place_block() {
  int spare = rows_ - model_.height();
  top_ = spare >= 0 ? std::clamp(top_, 1, spare + 1) : spare + 1;
}

Cell& Renderer::shadow(int row, int column) {
  return shadow_[static_cast<std::size_t>(row - 1) * model_.width() + (column - 1)];
}

void Renderer::set_region(std::string& out, ScrollKind kind) const {
  int bottom = kind == ScrollKind::kWindow ? model_.height() - 1 : model_.height();
  out += "\x1b[";
  out += std::to_string(std::max(1, top_));
  out += ';';
  out += std::to_string(terminal_row(bottom));
  out += 'r';
}

// The columns past the model's on the block's rows belong to the screen,
// which has nothing there.
void Renderer::blank_past_the_screen(std::string& out) {
  if (columns_ <= model_.width()) return;
  out += "\x1b[m";
  colours_reset_ = true;
  for (int row = first_shown_row(); row <= last_shown_row(); ++row) {
    move_cursor(out, terminal_row(row), model_.width() + 1);
    out += "\x1b[K";
  }
}

void Renderer::show_notice() {
  std::string out = "\x1b[r\x1b[m\x1b[H\x1b[2J";
  out += notice(rows_, columns_);
  out += "\r\n";
  colours_reset_ = true;
  terminal_.write(out);
  terminal_.flush();
  host::set_emergency_sequence(restore_sequence());
}

void Renderer::begin() {
  if (!shows_screen()) {
    show_notice();
    return;
  }
  std::string out;
  blank_past_the_screen(out);
  set_region(out, ScrollKind::kWindow);
  emit_cursor(out);
  terminal_.write(out);
  terminal_.flush();
  host::set_emergency_sequence(restore_sequence());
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
  bool whole = kind == ScrollKind::kWhole;
  int bottom = whole ? model_.height() : model_.height() - 1;
  int count = std::min(scrolls, bottom);
  if (whole) set_region(out, kind);
  move_cursor(out, terminal_row(bottom), 1);
  out.append(static_cast<std::size_t>(count), '\n');
  if (whole) set_region(out, ScrollKind::kWindow);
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
  int columns = model_.width();
  for (int row = first_shown_row(); row <= last_shown_row(); ++row) {
    int next_column = 0;  // where the terminal's cursor stands, if in this row
    for (int column = 1; column <= columns; ++column) {
      Cell want = model_.at(row, column);
      Cell& have = shadow(row, column);
      if (!want.known || (have.known && have == want)) continue;
      if (!colours_reset_) {
        out += "\x1b[m";
        colours_reset_ = true;
      }
      if (next_column != column) move_cursor(out, terminal_row(row), column);
      out += glyph_bytes(want.code, glyphs_);
      have = want;
      // At the last column the terminal's cursor waits to wrap; move anew.
      next_column = column < columns_ ? column + 1 : 0;
    }
  }
}

// A cursor on a row cut off stands on the first row shown.
void Renderer::emit_cursor(std::string& out) const {
  move_cursor(out, std::clamp(terminal_row(model_.row()), 1, rows_),
              std::min(model_.column(), model_.width()));
}

void Renderer::refresh() {
  if (released_ || !shows_screen()) return;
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
  host::set_emergency_sequence(restore_sequence());
}

// A terminal that changed its size may have moved, wrapped or brought back
// rows, and scrolled with a region of its own meanwhile: nothing it shows
// from the block's first row down can be trusted. That is cleared and the
// model drawn on it anew.
void Renderer::resize(host::TerminalSize size) {
  if (released_) return;
  rows_ = size.rows;
  columns_ = size.columns;
  place_block();
  Cell blank;
  blank.known = true;
  std::fill(shadow_.begin(), shadow_.end(), blank);
  model_.take_scrolls();
  if (!shows_screen()) {
    show_notice();
    return;
  }
  std::string out = "\x1b[r\x1b[m";
  move_cursor(out, std::max(1, top_), 1);
  out += "\x1b[J";
  colours_reset_ = true;
  set_region(out, ScrollKind::kWindow);
  terminal_.write(out);
  shown_row_ = 0;
  refresh();
}

std::string Renderer::restore_sequence() const {
  if (!shows_screen()) return std::string(kGiveBack) + "\x1b[?25h";
  std::string out = "\x1b[r";
  emit_cursor(out);
  out += "\x1b[?25h";
  return out;
}

void Renderer::release() {
  refresh();
  if (released_) return;
  released_ = true;
  std::string out;
  if (shows_screen()) {
    set_region(out, ScrollKind::kWhole);
    emit_cursor(out);
  }
  out += "\x1b[?25h";
  terminal_.write(out);
  terminal_.flush();
  host::set_emergency_sequence(std::string(kGiveBack));
}

void Renderer::give_back() {
  if (!released_) return;
  terminal_.write(kGiveBack);
  terminal_.flush();
  host::set_emergency_sequence("");
}

}  // namespace glem2
