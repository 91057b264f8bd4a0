// The screens as a person sees them: glem2 in an 80 by 25 tmux pane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

using namespace std::chrono_literals;

// Text at a 1-based screen column: at(30, x) is 29 spaces and then x. The column must be at least
// 1, or the subtraction asks for a string of enormous length.
std::string at(int column, const std::string& text) {
  return std::string(column - 1, ' ') + text;
}

const std::string kBar = std::string(19, ' ');
// Strings are appended, not a repeated char, because ═ takes three bytes in UTF-8. With at(30,
// ...) the 21 characters fill columns 30 to 50.
std::string bar(const char* corner_left, const char* corner_right) {
  std::string text = corner_left;
  for (int i = 0; i < 19; ++i) text += "═";
  return text + corner_right;
}

// The rows of the work screen as the finish screen leaves them, from the
// title row of the frame on.
std::vector<std::string> finished_work_rows() {
  // The frame's top edge, on row 5 during the run, is missing here because it has scrolled away
  // above the title row.
  return {at(30, "║       Glem        ║"),
          at(30, "║" + kBar + "║"),
          at(30, bar("╚", "╝")),
          "",
          "",
          "     Glemming blanks space from IN.TXT",
          "     New file will be OUT.TXT",
          "     If no name specified, new file will be FILEOUT.TXT.",
          "     AND there will be no left margin.",
          "     Setting left margin too high will result in lines wrapping",
          "     to next line on screen."};
}

// Row 0 belongs on screen row 15: the 11 work rows, three blank rows and the 11 rows here make up
// the 25.
std::vector<std::string> finish_rows() {
  return {at(33, "Finished!"),
          "",
          at(31, "DUBO SOFTWARE"),
          at(18, "P.O. Box 117, Quill Flats, Zedland 00917"),
          at(13, "released on Hollow Lantern Exchange (000) 555-0142"),
          "",
          at(10, "If you found this file useful,  please consider donating"),
          at(10, "a good file, or a couple of bucks to the VORNEX software"),
          at(24, "fund at the address above."),
          "",
          ""};
}

TEST(Screens, WorkAndFinishScreenOfAnOrdinaryRun) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  dir.write("in.txt", "  first line  \r\nsecond\r\n");
  TmuxPane pane(dir, glem2_command({"in.txt", "out.txt"}));
  ASSERT_EQ(pane.wait_for_exit(), 0);
  std::vector<std::string> want = finished_work_rows();
  want.insert(want.end(), {"", "", ""});
  std::vector<std::string> finish = finish_rows();
  want.insert(want.end(), finish.begin(), finish.end());
  std::vector<std::string> rows = pane.rows();
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r], want[r]) << "row " << r + 1;
  EXPECT_EQ(pane.cursor(), std::make_pair(24, 1));
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before")) << "terminal put back";
  EXPECT_EQ(dir.read("out.txt"), "first line\r\nsecond\r\n");
}

TEST(Screens, TheErrorLineComesBelowTheFinishScreen) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command({"nosuch.txt", "out.txt"}));
  ASSERT_EQ(pane.wait_for_exit(), 53);
  std::vector<std::string> rows = pane.rows();
  ASSERT_EQ(rows.size(), 25u);
  std::vector<std::string> finish = finish_rows();
  // Index 14 is screen row 15. Nine rows are compared, not eleven, because the tenth, at index 23,
  // is where the error line is printed.
  for (int r = 0; r < 9; ++r) EXPECT_EQ(rows[14 + r], finish[r]) << "row " << 15 + r;
  EXPECT_EQ(rows[23], "glem2: nosuch.txt: File not found");
}

TEST(Screens, TheWarningStandsOnRow13OfTheFinishScreen) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  // 79 characters and the margin of 2 make 81, one over the limit, while the raw line still fits
  // on one row.
  dir.write("in.txt", std::string(79, 'w') + "\r\n");
  TmuxPane pane(dir, glem2_command({"in.txt", "out.txt", "2"}));
  ASSERT_EQ(pane.wait_for_exit(), 0);
  // Row 13 is the middle one of the three blank rows, so the warning moves nothing: the address is
  // still on row 18.
  EXPECT_EQ(pane.row(13), at(14, "WARNING!, Line length greater than 80 detected."));
  EXPECT_EQ(pane.row(18), at(18, "P.O. Box 117, Quill Flats, Zedland 00917"));
}

TEST(Screens, ARawLineOf80LeavesItsLastCharacterInColumn80) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  dir.write("in.txt", std::string(79, 'a') + "Z\r\n");
  TmuxPane pane(dir, glem2_command({"in.txt", "out.txt"}));
  ASSERT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(pane.row(1), at(30, "║       Glem        ║")) << "nothing scrolled";
  // The raw line from row 24 is on row 18 after six scrolls. The address ends in column 57 and 22
  // blanks reach column 79, so the Z is in column 80: the finish screen overwrites the row except
  // for its last column.
  EXPECT_EQ(pane.row(18),
            at(18, "P.O. Box 117, Quill Flats, Zedland 00917") + std::string(22, ' ') + "Z");
}

TEST(Screens, UsageScreen) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command({}));
  ASSERT_EQ(pane.wait_for_exit(), 0);
  std::string side = "   ║" + std::string(71, ' ') + "║";
  // Puts a text made with at() between the sides. Its first four columns, which must be blanks,
  // give way to the left side, and padding up to column 75 puts the right side in column 76. A
  // 14-character text at column 34 has size 47 and gets 28 blanks. The size is in bytes, so the
  // text must be ASCII and at most 75 long.
  auto inside = [&](const std::string& text) {
    std::string line = "   ║" + text.substr(4);
    line += std::string(75 - text.size(), ' ') + "║";
    return line;
  };
  std::vector<std::string> want(25, "");
  want[3] = at(
      4, "╔" + [] {
        std::string s;
        for (int i = 0; i < 71; ++i) s += "═";
        return s;
      }() + "╗");
  // Screen row r is want[r - 1]. The empty frame rows go in first, as the assignments that follow
  // replace some of them.
  for (int r = 5; r <= 18; ++r) want[r - 1] = side;
  want[5] = inside(at(34, "GLEM Version 2"));
  want[7] = inside(at(27, "Use command line arguments,"));
  want[8] = inside(at(20, "GLEM2 FILENAME.IN [FILENAME.OUT] [margin]"));
  want[9] = inside(at(16, "If not specifed the out file will be FILEOUT.TXT,"));
  want[10] = inside(at(23, "and there will be no left margin."));
  want[11] = inside(at(14, "WARNING! The outfile will write over an existing file"));
  want[12] = inside(at(22, "with the same name with NO warning."));
  want[14] = inside(at(34, "DUBO Software"));
  want[15] = inside(at(19, "P.O. Box 117, Quill Flats, Zedland, 00917"));
  want[16] = inside(at(19, "Hollow Lantern Exchange,   (000) 555-0142"));
  want[18] = at(
      4, "╚" + [] {
        std::string s;
        for (int i = 0; i < 71; ++i) s += "═";
        return s;
      }() + "╝");
  std::vector<std::string> rows = pane.rows();
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r], want[r]) << "row " << r + 1;
  EXPECT_EQ(pane.cursor(), std::make_pair(19, 76));
}

TEST(Screens, RawLinesOfEightyAndEightyOneCharacters) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  input.send(std::string(80, 'e') + "\r\n");
  ASSERT_TRUE(pane.wait_for_text(std::string(80, 'e')));
  // Eighty characters fill row 24 without wrapping: nothing has scrolled and the cursor waits in
  // column 80.
  EXPECT_EQ(pane.row(5), at(30, bar("╔", "╗")));
  EXPECT_EQ(pane.row(24), std::string(80, 'e'));
  EXPECT_EQ(pane.cursor(), std::make_pair(24, 80));
  input.send(std::string(80, 'f') + "G\r\n");
  ASSERT_TRUE(pane.wait_for_text("G"));
  // The 81st character wraps and scrolls the screen by one, so the frame's top goes from row 5 to
  // row 4 and the G starts a fresh row 24.
  EXPECT_EQ(pane.row(4), at(30, bar("╔", "╗")));
  EXPECT_EQ(pane.row(23), std::string(80, 'f'));
  EXPECT_EQ(pane.row(24), "G" + std::string(79, 'e').substr(0, 0));
  input.send("short\r\n");
  ASSERT_TRUE(pane.wait_for_text("short"));
  EXPECT_EQ(pane.row(24), "short");
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

TEST(Screens, ControlCodesInARawLine) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  input.send("a\tb\nsecond\r\n");
  ASSERT_TRUE(pane.wait_for_text("second"));
  // The tab goes to column 9, hence seven blanks after the a. The line feed then moves this half
  // up to row 23 and the rest starts in column 1.
  EXPECT_EQ(pane.row(23), "a       b");
  EXPECT_EQ(pane.row(24), "second");
  EXPECT_EQ(pane.row(4), at(30, bar("╔", "╗"))) << "the line feed scrolled";
  // The hex escape stops at the T, which is no hex digit. The vertical tab sends what follows to
  // row 1, after the first three letters of "second" have been overwritten on row 24.
  input.send("top\x0bTOP\r\n");
  ASSERT_TRUE(pane.wait_for_text("TOP"));
  EXPECT_EQ(pane.row(1), "TOP");
  EXPECT_EQ(pane.row(24), "topond") << "row 24 is not cleared between lines";
  // The form feed empties the whole screen, the x and the frame with it, and output goes on from
  // row 1.
  input.send("x\x0cwiped\r\n");
  ASSERT_TRUE(pane.wait_for_text("wiped"));
  EXPECT_EQ(pane.row(1), "wiped");
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(pane.row(r), "") << r;
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

TEST(Screens, EscapeSequencesInTheInputAreShownNotObeyed) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  // Obeyed, these would clear the screen, home the cursor, set the window title and switch to the
  // alternate screen; the title text would then not show up in the pane at all.
  input.send("\x1b[2J\x1b[H\x1b]0;owned\x1b\\\x1b[?1049h\r\n");
  ASSERT_TRUE(pane.wait_for_text("owned"));
  EXPECT_EQ(pane.row(24), "←[2J←[H←]0;owned←\\←[?1049h");
  EXPECT_EQ(pane.row(12), "     Glemming blanks space from IN.FIF");
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

TEST(Screens, AResizedTerminalIsDrawnAgainFromTheModel) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  // Below 80 columns the notice takes the place of the screen, so the rows checked after the pane
  // grows must come from the program's own copy.
  pane.resize(60, 20);
  ASSERT_TRUE(pane.wait_for_text("glem2 needs a terminal of 80 columns"));
  pane.resize(90, 28);
  input.send("after the resize\r\n");
  ASSERT_TRUE(pane.wait_for_text("after the resize"));
  EXPECT_EQ(pane.row(12), "     Glemming blanks space from IN.FIF");
  EXPECT_EQ(pane.row(24), "after the resize");
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

TEST(Screens, AGrownTerminalShowsNothingStale) {
  REQUIRE_TOOL("tmux");
  // Lines in the terminal's history, which a taller pane brings back above
  // the screen, moving its rows down.
  TempDir dir;
  LiveInput input(dir);
  std::string before;
  for (int i = 1; i <= 60; ++i) before += "echo earlier" + std::to_string(i) + "; ";
  TmuxPane pane(dir, glem2_command({"in.fif", "out.txt"}), 80, 25, before);
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  input.send("before\r\n");
  ASSERT_TRUE(pane.wait_for_text("before"));
  pane.resize(100, 30);
  // True when the 30 rows hold the model and nothing else: rows 1 to 4 above the frame, row 25 and
  // the five added rows must be empty. The size is tested first so that the indexes are valid.
  auto shows_the_model = [](const std::vector<std::string>& rows, const std::string& last) {
    if (rows.size() != 30 || rows[11] != "     Glemming blanks space from IN.FIF") return false;
    if (rows[23] != last) return false;
    for (int r : {0, 1, 2, 3, 24, 25, 26, 27, 28, 29}) {
      if (!rows[r].empty()) return false;
    }
    return true;
  };
  std::vector<std::string> rows;
  // A snapshot may catch a redraw half done, so the pane is polled; the last snapshot stays in
  // rows for the failure message.
  EXPECT_TRUE(pane.wait_until([&](const std::vector<std::string>& now) {
    rows = now;
    return shows_the_model(now, "before");
  })) << testing::PrintToString(rows);
  input.send("after the resize\r\n");
  EXPECT_TRUE(pane.wait_until([&](const std::vector<std::string>& now) {
    rows = now;
    return shows_the_model(now, "after the resize");
  })) << testing::PrintToString(rows);
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

TEST(Screens, TextOnTheTerminalMovesUpWithTheEcho) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  std::string before;
  for (int i = 1; i <= 20; ++i) before += "echo earlier" + std::to_string(i) + "; ";
  TmuxPane pane(dir, glem2_command({"in.txt", "out.txt", "2.5%"}), 80, 25, before);
  // No in.txt exists here, yet the status is not the 53 of a missing input: the bad margin decides
  // first.
  ASSERT_EQ(pane.wait_for_exit(), 13);
  // Twenty lines, then the echo of nine slots from row 21 scrolls six times,
  // and the finish path six times more.
  std::vector<std::string> rows = pane.rows();
  // Twelve scrolls take earlier13 from row 13 to row 1 and earlier20 from row 20 to row 8.
  EXPECT_EQ(rows[0], "earlier13");
  EXPECT_EQ(rows[7], "earlier20");
  EXPECT_EQ(rows[8], "IN.TXT");
  EXPECT_EQ(rows[9], "OUT.TXT");
  EXPECT_EQ(rows[10], "2.5%");
  EXPECT_EQ(rows[14], at(33, "Finished!"));
}

}  // namespace
}  // namespace glem2::blackbox
