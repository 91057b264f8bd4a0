#pragma once

#include <string>
#include <vector>

#include "host/byte_sink.h"
#include "screen/cell_screen.h"
#include "screen/cp437.h"

namespace glem2 {

// Keeps a terminal showing the screen model. It draws only what changed
// since the last refresh, into one buffer written at once; cells the run
// never wrote are left as the terminal shows them, and a scroll of the
// model scrolls the same rows of the terminal.
class Renderer : public ScreenListener {
 public:
  Renderer(CellScreen& model, ByteSink& terminal, GlyphSet glyphs, int rows, int columns);

  // Confines the terminal's scrolling to the model's scroll window.
  void begin();
  void refresh();
  // After a resize: what the terminal shows is no longer known.
  void resize(int rows, int columns);
  // A last refresh; then the whole display is the scroll region again, so
  // plain bytes go on from the cursor as on a teletype.
  void release();
  // The bytes that give the terminal back if the process dies.
  std::string restore_sequence() const;

  void before_bell() override { refresh(); }

 private:
  int visible_rows() const;
  int visible_columns() const;
  int region_bottom(ScrollKind kind) const;
  void set_region(std::string& out, int bottom) const;
  void emit_scrolls(std::string& out);
  void emit_scroll_run(std::string& out, ScrollKind kind, int count);
  void emit_cells(std::string& out);
  void emit_cursor(std::string& out) const;
  Cell& shadow(int row, int column);

  CellScreen& model_;
  ByteSink& terminal_;
  GlyphSet glyphs_;
  int rows_;
  int columns_;
  std::vector<Cell> shadow_;  // what the terminal shows, as far as known
  bool colours_reset_ = false;
  bool released_ = false;
  int shown_row_ = 0;
  int shown_column_ = 0;
};

}  // namespace glem2
