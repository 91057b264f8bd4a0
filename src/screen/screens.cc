/*
 * Draws the program's screens as fixed sequences of cursor moves and prints on a TextScreen. The
 * local helpers run a checkpoint before each move or print, while raw lines go straight to the
 * screen. Nothing is kept between calls except the screen's own cursor and contents, so the order
 * of calls matters: a line end on row 24 scrolls what earlier functions drew.
 */
#include "screen/screens.h"

#include <cstdint>
#include <limits>

#include "base/checkpoint.h"
#include "base/run_error.h"
#include "screen/screen_texts.h"
#include "screen/text_functions.h"

namespace glem2 {
namespace {

// Code page 437 codes of the double-line frame pieces.
constexpr int kTopLeft = 201;
constexpr int kTopRight = 187;
constexpr int kBottomLeft = 200;
constexpr int kBottomRight = 188;
constexpr int kSide = 186;
constexpr int kBar = 205;

constexpr int kRawLineRow = 24;

// The frame's arithmetic is on 16-bit integers, so it overflows as they do.
int add16(int a, int b) {
  // The sum is made in int, where two 16-bit values cannot overflow, and checked afterwards: 32767
  // + 1 raises the error instead of wrapping.
  int sum = a + b;
  if (sum < std::numeric_limits<std::int16_t>::min() ||
      sum > std::numeric_limits<std::int16_t>::max()) {
    throw RunError(err::kOverflow);
  }
  return sum;
}

// Every printed line of a screen comes after a checkpoint.
void line(TextScreen& screen, std::string_view text, bool line_end) {
  checkpoint();
  screen.print(text, line_end);
}

void move(TextScreen& screen, int row, int column) {
  checkpoint();
  screen.move_to(row, column);
}

void empty_line(TextScreen& screen) {
  line(screen, "", true);
}

}  // namespace

void draw_frame(TextScreen& screen, int left, int right, int top, int bottom) {
  move(screen, top, left);
  line(screen, char_text(kTopLeft), true);
  move(screen, top, right);
  line(screen, char_text(kTopRight), true);
  move(screen, bottom, left);
  // The bottom pieces print without a line end, which on row 24 would scroll the frame.
  line(screen, char_text(kBottomLeft), false);
  move(screen, bottom, right);
  line(screen, char_text(kBottomRight), false);
  int last_side = add16(bottom, -1);
  int first_side = add16(top, 1);
  for (int r = first_side; r <= last_side; r = add16(r, 1)) {
    move(screen, r, left);
    line(screen, char_text(kSide), false);
    move(screen, r, right);
    line(screen, char_text(kSide), false);
  }
  // Columns 30 and 50 leave 19 between the corners. Adjacent columns give 0 and an empty bar;
  // equal columns give -1, which repeat_char refuses once corners and sides are already drawn.
  int width = add16(add16(right, -left), -1);
  checkpoint();
  std::string bar = repeat_char(width, kBar);
  move(screen, top, add16(left, 1));
  line(screen, bar, true);
  move(screen, bottom, add16(left, 1));
  line(screen, bar, false);
}

void show_slot_echo(TextScreen& screen, const ArgumentSlots& slots) {
  // Empty slots print too, so the echo takes nine line ends whatever was given.
  for (int k = 1; k <= 9; ++k) line(screen, slots[k], true);
}

void show_work_screen(TextScreen& screen, std::string_view input_name,
                      std::string_view output_name) {
  checkpoint();
  screen.clear();
  draw_frame(screen, 30, 50, 5, 9);
  move(screen, 7, 38);
  line(screen, texts::kTitle, true);
  // The empty line ends row 11, so the texts start on row 12.
  move(screen, 11, 1);
  empty_line(screen);
  line(screen, texts::kFromLine, false);
  line(screen, input_name, true);
  line(screen, texts::kToLine, false);
  line(screen, output_name, true);
  line(screen, texts::kExplanation1, true);
  line(screen, texts::kExplanation2, true);
  line(screen, texts::kExplanation3, true);
  line(screen, texts::kExplanation4, true);
  empty_line(screen);
}

void show_raw_line(TextScreen& screen, std::string_view raw, bool plain) {
  screen.print_at_row(kRawLineRow, raw, plain);
}

void show_raw_lines(TextScreen& screen, const LineRun& run) {
  screen.print_run_at_row(kRawLineRow, run);
}

void show_length_warning(TextScreen& screen) {
  move(screen, 19, 14);
  line(screen, texts::kWarning, true);
}

void blank_raw_line_row(TextScreen& screen) {
  move(screen, kRawLineRow, 1);
  // Column 80 is left as it was; the line end then scrolls the blanked row up to row 23.
  line(screen, spaces(79), true);
}

void show_finish_screen(TextScreen& screen) {
  move(screen, 20, 33);
  line(screen, texts::kFinished, true);
  checkpoint();
  screen.bell();
  empty_line(screen);
  line(screen, texts::kMakerCredit, true);
  line(screen, texts::kAddressCredit, true);
  line(screen, texts::kBoardCredit, true);
  empty_line(screen);
  line(screen, texts::kDonation1, true);
  line(screen, texts::kDonation2, true);
  line(screen, texts::kDonation3, true);
}

void show_usage_screen(TextScreen& screen) {
  checkpoint();
  screen.clear();
  for (int i = 0; i < 5; ++i) empty_line(screen);
  line(screen, texts::kVersion, true);
  empty_line(screen);
  for (std::string_view usage : {texts::kUsage1, texts::kUsage2, texts::kUsage3, texts::kUsage4,
                                 texts::kUsage5, texts::kUsage6}) {
    line(screen, usage, true);
  }
  empty_line(screen);
  line(screen, texts::kUsageMaker, true);
  line(screen, texts::kUsageAddress, true);
  line(screen, texts::kUsageBoard, true);
  // The frame comes last because the texts start at column 1, and their leading blanks would wipe
  // out its left side.
  draw_frame(screen, 4, 76, 4, 19);
}

}  // namespace glem2
