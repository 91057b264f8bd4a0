#pragma once

#include <string>
#include <vector>

#include "host/byte_sink.h"
#include "host/terminal.h"
#include "screen/cell_screen.h"
#include "screen/cp437.h"

namespace glem2 {

// Keeps a terminal of any size showing the screen model. The model's rows
// stand as a block on the terminal's rows, in its first columns: in a
// taller terminal the block ends at the row where the cursor stood at the
// start (or begins at row 1), in a shorter one its top rows are cut off,
// and a terminal too narrow for it shows a notice instead. It draws only
// what changed since the last refresh, into one buffer written at once;
// cells the run never wrote are left as the terminal shows them, and a
// scroll of the model scrolls the same rows of the terminal.
class Renderer : public ScreenListener {
 public:
  // start_row: the terminal's cursor row when the run began.
  Renderer(CellScreen& model, host::ByteSink& terminal, GlyphSet glyphs, host::TerminalSize size,
           int start_row);

  // Where a place on the terminal falls on the model, held to the model.
  host::Position model_position(host::Position on_terminal) const;

  // Confines the terminal's scrolling to the model's scroll window.
  void begin();
  void refresh();
  // After a resize: what the terminal shows is no longer known.
  void resize(host::TerminalSize size);
  // A last refresh; then the block's rows scroll as one, so that plain
  // bytes go on from the cursor as on a teletype.
  void release();
  // The terminal's own scrolling back, the cursor left where it is.
  void give_back();
  // The bytes that give the terminal back if the process dies.
  std::string restore_sequence() const;

  void before_bell() override { refresh(); }

 private:
  bool shows_screen() const;
  int terminal_row(int model_row) const { return model_row + top_ - 1; }
  int first_shown_row() const;
  int last_shown_row() const;
  void place_block();
  void set_region(std::string& out, ScrollKind kind) const;
  void blank_past_the_screen(std::string& out);
  void show_notice();
  void emit_scrolls(std::string& out);
  void emit_scroll_run(std::string& out, ScrollKind kind, int count);
  void emit_cells(std::string& out);
  void emit_cursor(std::string& out) const;
  Cell& shadow(int row, int column);

  CellScreen& model_;
  host::ByteSink& terminal_;
  GlyphSet glyphs_;
  int rows_;
  int columns_;
  // The terminal row of the model's first row; 0 or less when the terminal
  // is shorter than the model.
  int top_;
  std::vector<Cell> shadow_;  // what the terminal shows, as far as known
  bool colours_reset_ = false;
  bool released_ = false;
  int shown_row_ = 0;
  int shown_column_ = 0;
};

}  // namespace glem2
