// The screen model over arbitrary texts, positions and operations: the
// cursor stays in range, only the ten control codes act, and stream mode
// writes exactly the bytes its rules give.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/run_error.h"
#include "screen/cell_screen.h"
#include "screen/stream_screen.h"
#include "screen/text_screen.h"
#include "support/stream_model.h"
#include "support/string_sink.h"

namespace {

bool acts(unsigned char c) {
  return c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31);
}

std::unique_ptr<glem2::TextScreen> make_screen(glem2::StringSink& out, bool stream) {
  if (stream) return std::make_unique<glem2::StreamScreen>(80, 25, out);
  return std::make_unique<glem2::CellScreen>(80, 25, out);
}

// A text without codes below 32 gives the same cells, cursor and bytes
// through print_plain as through print.
void check_plain_print(const std::uint8_t* data, std::size_t size) {
  // Codes below 32 are dropped here because the two ways are only held equal for texts without
  // them.
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 32) text += static_cast<char>(data[i]);
  }
  for (bool stream : {false, true}) {
    glem2::StringSink a_out, b_out;
    std::unique_ptr<glem2::TextScreen> a = make_screen(a_out, stream);
    std::unique_ptr<glem2::TextScreen> b = make_screen(b_out, stream);
    for (glem2::TextScreen* screen : {a.get(), b.get()}) {
      screen->clear();
      // Starting on row 24 at a column taken from the size brings longer texts quickly past the
      // right edge and on to the bottom of the screen.
      screen->move_to(24, 1 + static_cast<int>(size % 80));
    }
    // Pieces of 97 are wider than the 80 columns, so a full piece has to cross a row's end within
    // one call.
    for (std::size_t at = 0; at < text.size(); at += 97) {
      std::string_view piece = std::string_view(text).substr(at, 97);
      a->print(piece, false);
      b->print_plain(piece);
    }
    if (a_out.bytes() != b_out.bytes() || a->row() != b->row() || a->column() != b->column()) {
      std::abort();
    }
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        if (!(a->at(r, c) == b->at(r, c))) std::abort();
      }
    }
  }
}

}  // namespace

// Each operation byte picks by its remainder of 5: 0 clears, 1 moves, 4 sends the byte itself to
// the teletype, and 2 and 3 print. A move with fewer than two bytes left falls through to the
// print.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  glem2::StringSink screen_out, stream_out;
  glem2::CellScreen screen(80, 25, screen_out);
  glem2::StreamScreen stream(80, 25, stream_out);
  glem2::StreamModel model;
  if (size > 0) screen.start_at(1 + data[0] % 25, 1 + data[0] % 80);
  std::size_t i = 1;
  while (i < size) {
    std::uint8_t op = data[i++];
    if (op % 5 == 0) {
      screen.clear();
      stream.clear();
    } else if (op % 5 == 1 && i + 1 < size) {
      // The signed casts give -128 to 127, so zero, negative and too large positions are tried
      // too.
      int row = static_cast<std::int8_t>(data[i]), column = static_cast<std::int8_t>(data[i + 1]);
      i += 2;
      bool in_range = row >= 1 && row <= 25 && column >= 1 && column <= 80;
      try {
        // Out of range, the cell screen must throw error 5 first, so the stream screen is then not
        // asked; in range both must accept.
        screen.move_to(row, column);
        stream.move_to(row, column);
        if (!in_range) std::abort();
      } catch (const glem2::RunError& e) {
        if (in_range || e.number() != 5) std::abort();
      }
    } else if (op % 5 == 4) {
      screen.teletype(std::string(1, static_cast<char>(op)));
    } else {
      // The operation byte also gives the length, 0 to 39, cut to what is left: 128 prints up to
      // 25 bytes, and its top bit asks for a line end.
      std::size_t length = std::min<std::size_t>(size - i, op / 5 % 40);
      std::string text(reinterpret_cast<const char*>(data) + i, length);
      i += length;
      bool line_end = op & 0x80;
      // The position is noted before the print moves the cursor, for the glyph check below.
      int row = screen.row(), column = screen.column();
      screen.print(text, line_end);
      stream.print(text, line_end);
      model.print(text, line_end);
      // One glyph printed where it fits lands under the cursor.
      if (text.size() == 1 && !acts(static_cast<unsigned char>(text[0])) && column <= 80 &&
          !line_end && row <= 24) {
        if (screen.at(row, column).code != static_cast<unsigned char>(text[0])) std::abort();
      }
    }
    // Column 81 is allowed here, one past the last, though move_to takes no more than 80.
    if (screen.row() < 1 || screen.row() > 25 || screen.column() < 1 || screen.column() > 81) {
      std::abort();
    }
  }
  // The model is fed the prints alone, so clear and move_to on the stream screen must add no bytes
  // of their own.
  if (stream_out.bytes() != model.bytes) std::abort();
  check_plain_print(data, size);
  return 0;
}
