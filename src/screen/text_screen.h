#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/byte_sink.h"
#include "screen/line_run.h"

namespace glem2 {

inline constexpr std::uint8_t kAttribute = 7;
// A text longer than this starts on a fresh line whatever room is left: the
// screen's fit rule and a device's width check alike.
inline constexpr std::size_t kLongestFittingText = 255;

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
  // Every text the screen shows, for the printer echo.
  virtual void echo(std::string_view bytes) { (void)bytes; }
};

// The character screen that the run prints on, in one of its two ways of
// showing text: as cells of a display (CellScreen), or, when standard
// output is not the console, as a stream of bytes (StreamScreen).
class TextScreen {
 public:
  TextScreen(int width, int height) : width_(width), height_(height) {}
  virtual ~TextScreen() = default;
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  void set_listener(ScreenListener* listener);
  void set_echo(bool on) { echo_ = on; }
  bool echo_on() const { return echo_; }

  virtual void clear() = 0;
  // Raises 5 for a place outside the screen.
  virtual void move_to(int row, int column) = 0;
  virtual void print(std::string_view text, bool line_end) = 0;
  // print without a line end, of a text known to hold no code below 32: the
  // same cells and bytes, without looking for codes that act.
  virtual void print_plain(std::string_view text) = 0;
  // move_to(row, 1), then print_plain(text) when plain, else print(text,
  // false).
  virtual void print_at_row(int row, std::string_view text, bool plain) = 0;
  // Whether runs of lines print best with each line's cells counted where
  // it is read (LineRun::cells).
  virtual bool takes_line_cells() const { return false; }
  // print_at_row of each line of the run, in turn.
  virtual void print_run_at_row(int row, const LineRun& run) {
    run.each([&](std::string_view text, Codes codes) {
      print_at_row(row, text, codes == Codes::kNone);
    });
  }
  // Of a run printed by print_run_at_row while nothing is echoed, the
  // lines that may leave anything on the screen, whatever it held before:
  // their places in the run go into shown, the last line first, and their
  // count is returned; run.count where every line may, shown then telling
  // nothing. It looks at nothing but the run and the screen's size, which
  // never changes. A stream shows every line.
  virtual std::size_t lines_that_show(const LineRun& run, std::uint16_t* shown) const {
    (void)shown;
    return run.count;
  }
  // print of count spaces, then of the text, then print("", true), for a
  // text of glyphs no longer than a row while nothing is echoed; anything
  // else is left undone and gives false, for the caller to print the three.
  // A plain text is known to hold no code below 32.
  virtual bool print_short_line(std::size_t count, std::string_view text, bool plain) {
    (void)count;
    (void)text;
    (void)plain;
    return false;
  }
  virtual void bell() = 0;
  // count blanks, each placed by its own rule as a device takes its bytes
  // one by one: no fit rule for them as a text, so they run on from the
  // cursor and wrap as any glyph does (a stream never wraps).
  void print_blanks(std::size_t count);
  // A teletype's handling of bytes, used for console output on the screen.
  virtual void teletype(std::string_view bytes) = 0;
  // teletype of count spaces, the text, CR and LF.
  virtual void teletype_line(std::size_t count, std::string_view text);
  // The columns used on the current line, as the fit rule counts them.
  virtual int used_columns() const = 0;

  // The cells and the cursor; a stream has only blank cells and a cursor
  // that stays at its start.
  virtual Cell at(int row, int column) const = 0;
  virtual int row() const = 0;
  virtual int column() const = 0;
  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  // Blanks of a run no longer than kLongestFittingText + 1, by their rule.
  virtual void place_blanks(std::string_view blanks) = 0;
  // count blanks, for count at most kLongestFittingText + 1.
  static std::string_view blanks(std::size_t count);

  // The fit rule: a text that would run past the row starts on a new one.
  static bool fit_needs_line_end(std::size_t length, int used, int width) {
    return used != 0 && length != 0 &&
           (length > kLongestFittingText || static_cast<int>(length) > width - used);
  }
  void echo(std::string_view text, bool line_end) {
    if (!echo_) return;
    listener_->echo(text);
    if (line_end) listener_->echo("\r\n");
  }
  bool echoing() const { return echo_; }
  ScreenListener& listener() { return *listener_; }

  const int width_;
  const int height_;

 private:
  ScreenListener* listener_ = quiet_listener();
  bool echo_ = false;

  static ScreenListener* quiet_listener();
};

}  // namespace glem2
