#include "screen/stream_screen.h"

#include <gtest/gtest.h>

#include <random>

#include "base/run_error.h"
#include "support/line_runs.h"
#include "support/string_sink.h"

namespace glem2 {
namespace {

// The 8-bit stream column, from the columns the fit rule counts as used.
int stream_column(const StreamScreen& screen) {
  return (screen.used_columns() + 1) % 256;
}

TEST(StreamMode, WritesBytesWithLineEndsAndTheStreamColumn) {
  StringSink out;
  StreamScreen screen(80, 25, out);
  screen.print(std::string("a\0b\nc\rd", 7), true);
  EXPECT_EQ(out.bytes(), "ab\r\nc\r\nd\r\n");
  out.reset();
  screen.bell();
  EXPECT_EQ(out.bytes(), "\a");
  out.reset();
  screen.move_to(1, 1);
  screen.print(std::string(30, 'x'), false);
  screen.move_to(5, 5);
  screen.print(std::string(30, 'y'), false);
  EXPECT_EQ(out.bytes(), std::string(30, 'x') + std::string(30, 'y'));
  screen.print(std::string(30, 'z'), false);
  EXPECT_EQ(out.bytes().substr(60), "\r\n" + std::string(30, 'z'));
  EXPECT_THROW(screen.move_to(0, 1), RunError);
}

TEST(StreamMode, NoCodeIsInterpretedAndTabsAdvanceTheStreamColumn) {
  StringSink out;
  StreamScreen screen(80, 25, out);
  screen.print("\a\t\x0b\x0c\x1c\x1d\x1e\x1f", false);
  EXPECT_EQ(out.bytes(), "\a\t\x0b\x0c\x1c\x1d\x1e\x1f");
  EXPECT_EQ(stream_column(screen), 5);  // 11 and 12 set it to 1, then four glyphs
  out.reset();
  screen.print("", true);
  screen.print("\t", false);
  EXPECT_EQ(stream_column(screen), 9);
  // A tab at a column that is a multiple of eight goes on to the next stop.
  screen.print("", true);
  screen.print("1234567\t", false);
  EXPECT_EQ(stream_column(screen), 17);
  screen.print("1234567\t", false);
  EXPECT_EQ(stream_column(screen), 33);
  // The 8-bit column wraps from 255 to 0, which counts as 255 used columns.
  screen.print("", true);
  screen.print(std::string(255, 'a'), false);
  EXPECT_EQ(stream_column(screen), 0);
  out.reset();
  screen.print("b", false);
  EXPECT_EQ(out.bytes(), "\r\nb");
}

// A run of raw lines gives the bytes, and leaves the stream column, of its
// lines printed at the row one after the other, echoed or not.
TEST(StreamMode, ARunOfLinesGivesWhatItsLinesGive) {
  std::mt19937 random(13);
  for (int round = 0; round < 400; ++round) {
    BuiltRun built = random_run(random);
    StringSink run_out, lines_out;
    // A sink with a buffer lends its window, of any room left.
    WindowSink window_out(random() % 700);
    StreamScreen by_run(80, 25, run_out), by_lines(80, 25, lines_out),
        by_window(80, 25, window_out);
    std::string before(random() % 90, '-');
    bool echo = round % 5 == 0;
    for (StreamScreen* screen : {&by_run, &by_lines, &by_window}) {
      screen->print(before, false);
      screen->set_echo(echo);
    }
    by_run.print_run_at_row(24, built.run());
    by_window.print_run_at_row(24, built.run());
    built.print_in_turn(by_lines, 24);
    ASSERT_EQ(run_out.bytes(), lines_out.bytes()) << round;
    ASSERT_EQ(window_out.bytes(), lines_out.bytes()) << round;
    ASSERT_EQ(stream_column(by_run), stream_column(by_lines)) << round;
    ASSERT_EQ(stream_column(by_window), stream_column(by_lines)) << round;
  }
}

}  // namespace
}  // namespace glem2
