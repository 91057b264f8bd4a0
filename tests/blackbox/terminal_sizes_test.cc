// The 80 by 25 screen in terminals of other sizes: tmux panes of each size
// against an 80 by 25 pane given the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

constexpr int kHeight = 25;

// Lines that scroll the window many times, raw lines that wrap on row 24,
// and lines that with the margin of 4 give the over-length warning.
std::string work_input() {
  std::string input;
  for (int i = 1; i <= 30; ++i) {
    input += "   line " + std::to_string(i) + "\tof the run  ";
    if (i % 9 == 0) input += std::string(95, 'w');
    input += "\r\n";
  }
  return input;
}

struct Seen {
  std::optional<int> status;
  std::vector<std::string> rows;  // with the cells' attributes
  std::pair<int, int> cursor;
  std::string output;
};

Seen finished_run(int columns, int rows, const std::string& before,
                  const std::string& input = work_input()) {
  TempDir dir;
  dir.write("in.fif", input);
  TmuxPane pane(dir, glem2_command({"in.fif", "out.txt", "4"}), columns, rows, before);
  Seen seen;
  seen.status = pane.wait_for_exit();
  seen.rows = pane.rows_with_attributes();
  seen.cursor = pane.cursor();
  seen.output = dir.read("out.txt");
  return seen;
}

// The terminal's rows from first on, as many as the screen rows from
// screen_first on; rows past either end count as blank.
void expect_rows(const Seen& terminal, int first, const Seen& screen, int screen_first, int count) {
  for (int i = 0; i < count; ++i) {
    auto row_of = [](const Seen& seen, int row) {
      return row >= 1 && row <= static_cast<int>(seen.rows.size()) ? seen.rows[row - 1] : "";
    };
    EXPECT_EQ(row_of(terminal, first + i), row_of(screen, screen_first + i))
        << "terminal row " << first + i << ", screen row " << screen_first + i;
  }
}

struct Start {
  const char* name;
  std::string before;  // the shell's work before the run
  int cursor_row;      // where it leaves the cursor, in a tall enough pane
};

const std::vector<Start>& starts() {
  static const std::vector<Start> all = {{"at the top", "", 1}, {"below 30 lines", "seq 30; ", 31}};
  return all;
}

// In a larger pane the screen is a block of 25 rows and 80 columns that
// ends at the row where the cursor stood, or begins at row 1; everything in
// it, the columns past 80 blank, is the 80 by 25 pane's, cell for cell, and
// the rows above it keep the shell's.
TEST(TerminalSizes, ALargerTerminalShowsTheScreenAsABlock) {
  REQUIRE_TOOL("tmux");
  for (const Start& start : starts()) {
    Seen screen = finished_run(80, kHeight, start.before);
    ASSERT_EQ(screen.status, 0);
    for (auto [columns, rows] : {std::pair{120, 40}, {100, 30}, {200, 60}}) {
      SCOPED_TRACE(testing::Message() << columns << "x" << rows << ", started " << start.name);
      Seen terminal = finished_run(columns, rows, start.before);
      EXPECT_EQ(terminal.status, 0);
      int cursor_row = std::min(start.cursor_row, rows);
      int top = std::max(1, cursor_row - (kHeight - 1));
      expect_rows(terminal, top, screen, 1, kHeight);
      EXPECT_EQ(terminal.cursor, (std::pair{screen.cursor.first + top - 1, screen.cursor.second}));
      if (top > 1) {
        // The shell's line above the block, after a pane too short for them all scrolled.
        EXPECT_EQ(terminal.rows[top - 2], std::to_string(top - 1 + start.cursor_row - cursor_row));
      }
      EXPECT_EQ(terminal.output, screen.output);
    }
  }
}

// A long input is read ahead and its raw lines printed apart from the run,
// the bell of a few among them too; its lines that neither wrap nor warn
// leave the screen as they found it but for the raw line's row, so the run
// ends on the screen of a short input with the same last lines, in a pane
// of 80 by 25 and in a larger one.
TEST(TerminalSizes, ALongRunEndsAsAShortOne) {
  REQUIRE_TOOL("tmux");
  const std::string tail = work_input();
  std::string body;
  for (int i = 0; body.size() < 9 * 1024 * 1024; ++i) {
    body +=
        "   body line " + std::to_string(i) + (i % 60000 == 7 ? "\a" : "") + " of the run  \r\n";
  }
  for (auto [columns, rows] : {std::pair{80, kHeight}, {120, 40}}) {
    SCOPED_TRACE(testing::Message() << columns << "x" << rows);
    Seen short_run = finished_run(columns, rows, "", tail);
    Seen long_run = finished_run(columns, rows, "", body + tail);
    EXPECT_EQ(long_run.status, 0);
    EXPECT_EQ(long_run.rows, short_run.rows);
    EXPECT_EQ(long_run.cursor, short_run.cursor);
    EXPECT_TRUE(long_run.output.ends_with(short_run.output));
  }
}

// A shorter pane shows the screen's last rows, so that the raw line, the
// warning and the finish screen stay in view; a narrower one a notice,
// while the run goes on to the same end.
TEST(TerminalSizes, ASmallerTerminalShowsTheLastRowsOrANotice) {
  REQUIRE_TOOL("tmux");
  Seen screen = finished_run(80, kHeight, "seq 30; ");
  ASSERT_EQ(screen.status, 0);
  for (auto [columns, rows] : {std::pair{80, 24}, {100, 20}}) {
    SCOPED_TRACE(testing::Message() << columns << "x" << rows);
    Seen terminal = finished_run(columns, rows, "seq 30; ");
    EXPECT_EQ(terminal.status, 0);
    int cut = kHeight - rows;
    expect_rows(terminal, 1, screen, cut + 1, rows);
    EXPECT_EQ(terminal.cursor, (std::pair{screen.cursor.first - cut, screen.cursor.second}));
  }
  Seen narrow = finished_run(70, 20, "");
  EXPECT_EQ(narrow.status, 0);
  EXPECT_EQ(narrow.output, screen.output);
  std::string shown = narrow.rows[0] + narrow.rows[1];
  EXPECT_EQ(shown,
            "glem2 needs a terminal of 80 columns and 25 rows; this one is 70 by 20. The "
            "conversion goes on.");
}

// Shrunk below 80 columns during the run, the pane shows the notice; grown
// again, the screen from the model, which the run kept all along.
TEST(TerminalSizes, AResizeDownToANoticeAndBackDrawsTheScreenAgain) {
  REQUIRE_TOOL("tmux");
  std::string input = work_input();
  std::size_t half = input.find("line 16");
  TempDir dir;
  LiveInput live(dir);
  TmuxPane pane(dir, glem2_command({"in.fif", "out.txt", "4"}), 120, 40);
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  live.send(input.substr(0, half));
  ASSERT_TRUE(pane.wait_for_text("line 15"));
  pane.resize(70, 20);
  ASSERT_TRUE(pane.wait_for_text("glem2 needs a terminal of 80 columns"));
  live.send(input.substr(half));
  pane.resize(120, 40);
  ASSERT_TRUE(pane.wait_for_text("line 30"));
  live.close();
  ASSERT_EQ(pane.wait_for_exit(), 0);
  Seen terminal{0, pane.rows_with_attributes(), pane.cursor(), dir.read("out.txt")};
  Seen screen = finished_run(80, kHeight, "");
  expect_rows(terminal, 1, screen, 1, 40);
  EXPECT_EQ(terminal.cursor, screen.cursor);
  EXPECT_EQ(terminal.output, screen.output);
}

}  // namespace
}  // namespace glem2::blackbox
