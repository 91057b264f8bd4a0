#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/byte_sink.h"

namespace glem2 {

inline constexpr std::uint8_t kAttribute = 7;

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = kAttribute;
  // False while the cell still holds whatever the terminal showed before the
  // run: such a cell is never painted over.
  bool known = false;

  bool operator==(const Cell&) const = default;
};

enum class ScrollKind { kWindow, kWhole };

// Told of the events that the terminal side must follow.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  // Called before the bell byte goes out, so the screen is up to date.
  virtual void before_bell() {}
  // Called before the model scrolls, while it still shows the old contents.
  virtual void before_scroll(ScrollKind kind) { (void)kind; }
  // Every text the screen shows, for the printer echo.
  virtual void echo(std::string_view bytes) { (void)bytes; }
};

// The character screen: cells, a cursor with the pending column, and a
// scroll window of all rows but the last. In stream mode the texts go to
// standard output as bytes instead.
class TextScreen {
 public:
  TextScreen(int width, int height, ByteSink& out, bool stream_mode);

  // Where the display's cursor stood when the run began.
  void start_at(int row, int column);
  void set_listener(ScreenListener* listener);
  void set_echo(bool on) { echo_ = on; }

  void clear();
  void move_to(int row, int column);
  void print(std::string_view text, bool line_end);
  // print without a line end, of a text known to hold no code below 32: the
  // same cells and bytes, without looking for codes that act.
  void print_plain(std::string_view text);
  // move_to(row, 1), then print_plain(text) when plain, else print(text,
  // false); a plain text that fits the row takes a short way.
  void print_at_row(int row, std::string_view text, bool plain);
  void bell();
  // A teletype's handling of bytes, used for console output on the screen.
  void teletype(std::string_view bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool stream_mode() const { return stream_mode_; }
  int stream_column() const { return stream_column_; }
  Cell at(int row, int column) const {
    std::size_t i = index(row, column);
    return Cell{codes_[i], attrs_[i], known_[i] != 0};
  }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row_slot_[row - 1]) * width_ + (column - 1);
  }
  int window_bottom() const { return height_ - 1; }
  void take_start_scroll();
  void scroll(ScrollKind kind);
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
  void blank_rows(int first, int last);
  void advance_stream_column(const char* run, const char* end);
  void stream_print(std::string_view text, bool line_end);
  bool fit_needs_line_end(std::size_t length, int used, int width) const;
  void stream_special(std::uint8_t code);
  [[gnu::noinline]] void mark_known(int slot, std::size_t at, std::size_t count);
  void note_if_known(int slot);

  int width_;
  int height_;
  ByteSink& out_;
  bool stream_mode_;
  // The cells, a field to an array, so that a run of glyphs is three block
  // copies.
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint8_t> attrs_;
  std::vector<std::uint8_t> known_;
  // Where each row's cells are stored: a scroll turns this round instead of
  // moving every cell.
  std::vector<int> row_slot_;
  std::vector<std::uint8_t> row_known_;  // per slot: every cell of the row is known
  int row_ = 1;
  int column_ = 1;
  bool start_scroll_ = false;
  std::uint8_t stream_column_ = 1;
  ScreenListener* listener_ = nullptr;
  bool echo_ = false;
};

}  // namespace glem2
