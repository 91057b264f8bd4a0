#pragma once

#include <cstdint>
#include <string_view>

#include "base/byte_copy.h"
#include "host/byte_sink.h"
#include "screen/text_screen.h"

namespace glem2 {

// The character screen when standard output is not the console: each text
// goes out as bytes, in order, with no code interpreted and nothing wrapped,
// and an 8-bit column stands in for the cursor's in the fit rule. Clearing
// and moving the cursor write nothing.
class StreamScreen final : public TextScreen {
 public:
  // A stream has no display to take a width from.
  static constexpr int kStreamWidth = 80;

  StreamScreen(int width, int height, host::ByteSink& out) : TextScreen(width, height), out_(out) {}

  void clear() override {}
  void move_to(int row, int column) override;
  void print(std::string_view text, bool line_end) override;
  void print_plain(std::string_view text) override;
  void print_at_row(int row, std::string_view text, bool plain) override;
  void print_run_at_row(int row, const LineRun& run) override;
  void bell() override;
  // Bytes for the console pass as they are.
  void teletype(std::string_view bytes) override { out_.write(bytes); }
  int used_columns() const override { return (stream_column_ + 255) % 256; }

  Cell at(int, int) const override { return Cell{}; }
  int row() const override { return 1; }
  int column() const override { return 1; }

  // The bytes a raw line of no code but perhaps tabs puts into the stream
  // from the 8-bit column, by the fit rule: written at to, which moves
  // past them (the line's size and two more at most); returns the column
  // after it.
  static std::uint8_t place_plain_line(char*& to, std::uint8_t column, std::string_view raw,
                                       Codes codes) {
    if (fit_needs_line_end(raw.size(), (column + 255) % 256, kStreamWidth)) {
      to[0] = '\r';
      to[1] = '\n';
      to += 2;
      column = 1;
    }
    copy_bytes(to, raw.data(), raw.size());
    to += raw.size();
    return column_after(column, raw, codes);
  }

 private:
  void place_blanks(std::string_view blanks) override;
  void special(std::uint8_t code);
  // place_plain_line for a short line with bytes to spare after it on
  // both sides.
  static std::uint8_t place_near_line(char*& to, std::uint8_t column, const char* raw,
                                      std::size_t size);
  // The 8-bit column after glyphs and tabs from column on.
  static std::uint8_t advanced(std::uint8_t column, const char* run, const char* end);
  // The column after a raw line of no code but perhaps tabs.
  static std::uint8_t column_after(std::uint8_t column, std::string_view text, Codes codes);
  void fit(std::size_t length);
  // A raw line while nothing is echoed.
  void put_raw_line(std::string_view text, Codes codes);
  // The lines of the run from line on that hold no code but tabs, while
  // they fit the sink's window, with line_start where the line starts and
  // bytes_end where the run's bytes end: the line they stop before.
  std::size_t put_plain_lines(const LineRun& run, std::size_t line, const char*& line_start,
                              const char* bytes_end);

  host::ByteSink& out_;
  // Apart from what the run reads of the screen: the column changes with
  // every line printed, on the printing's thread where lines print apart.
  alignas(64) std::uint8_t stream_column_ = 1;
};

}  // namespace glem2
