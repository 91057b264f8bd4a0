#include "screen/cell_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "base/run_error.h"
#include "support/line_runs.h"
#include "support/string_sink.h"

namespace glem2 {
namespace {

class TextScreenTest : public testing::Test {
 protected:
  std::string row_text(int row) {
    std::string text;
    for (int c = 1; c <= screen.width(); ++c) text += static_cast<char>(screen.at(row, c).code);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.row(), row);
    EXPECT_EQ(screen.column(), column);
  }

  StringSink out;
  CellScreen screen{80, 25, out};
};

TEST_F(TextScreenTest, EightyCharactersFillTheRowAndLeaveThePendingColumn) {
  screen.clear();
  screen.print(std::string(80, 'a'), false);
  expect_cursor(1, 81);
  screen.print("", true);
  expect_cursor(2, 1);
  screen.print("b", false);
  EXPECT_EQ(row_text(2), "b");
}

TEST_F(TextScreenTest, TheEightyFirstCharacterOnRow24ScrollsTheWindowOnly) {
  screen.clear();
  screen.move_to(25, 1);
  screen.print("status", false);
  screen.move_to(1, 1);
  screen.print("top", false);
  screen.move_to(2, 1);
  screen.print("second", false);
  screen.move_to(24, 1);
  screen.print(std::string(80, 'x') + "y", false);
  EXPECT_EQ(row_text(1), "second");
  EXPECT_EQ(row_text(23), std::string(80, 'x'));
  EXPECT_EQ(row_text(24), "y");
  EXPECT_EQ(row_text(25), "status");
  expect_cursor(24, 2);
}

TEST_F(TextScreenTest, LineEndOnRow25ScrollsAndGoesToRow24) {
  screen.clear();
  screen.move_to(25, 5);
  screen.print("", true);
  expect_cursor(24, 1);
}

TEST_F(TextScreenTest, FitRuleStartsATextThatWouldRunPastTheRowOnANewRow) {
  screen.clear();
  screen.move_to(3, 75);
  screen.print("0123456789", false);
  EXPECT_EQ(row_text(4), "0123456789");
  expect_cursor(4, 11);
  screen.move_to(6, 71);
  screen.print("0123456789", false);
  EXPECT_EQ(row_text(6), std::string(70, ' ') + "0123456789");
  expect_cursor(6, 81);
  // 256 characters or more always start in column 1.
  screen.move_to(8, 2);
  screen.print(std::string(256, 'z'), false);
  EXPECT_EQ(row_text(8), "");
  EXPECT_EQ(row_text(9), std::string(80, 'z'));
}

TEST_F(TextScreenTest, TabsStopEveryEightColumns) {
  struct Case {
    int start;
    int blanks;
    int end;
  };
  for (Case c : {Case{1, 8, 9}, Case{8, 1, 9}, Case{80, 1, 81}, Case{9, 8, 17}}) {
    screen.clear();
    screen.move_to(1, 1);
    screen.print(std::string(80, '.'), false);
    screen.move_to(1, c.start);
    screen.print("\t", false);
    expect_cursor(1, c.end);
    for (int col = c.start; col < c.start + c.blanks; ++col) EXPECT_EQ(screen.at(1, col).code, ' ');
  }
  screen.clear();
  screen.print(std::string(80, '.') + "\t", false);
  expect_cursor(2, 9);

  // A row whose width is no multiple of eight: the tab's blanks run on
  // into the next row up to its stop.
  StringSink wide_out;
  CellScreen wide(100, 25, wide_out);
  wide.clear();
  wide.move_to(3, 98);
  wide.print("\tx", false);
  EXPECT_EQ(wide.at(3, 100).code, ' ');
  EXPECT_EQ(wide.at(4, 8).code, ' ');
  EXPECT_EQ(wide.at(4, 9).code, 'x');
  EXPECT_EQ(wide.row(), 4);
  EXPECT_EQ(wide.column(), 10);
}

TEST_F(TextScreenTest, ControlCodesAct) {
  screen.clear();
  screen.move_to(25, 1);
  screen.print("bottom", false);
  screen.move_to(5, 5);
  screen.print(
      "ab\x0c"
      "cd",
      false);
  EXPECT_EQ(row_text(1), "cd");
  EXPECT_EQ(row_text(5), "");
  EXPECT_EQ(row_text(25), "bottom");
  screen.print("\x0bXY", false);
  EXPECT_EQ(row_text(1), "XY");
  struct Move {
    char code;
    int row, column, to_row, to_column;
  };
  for (Move m : {Move{28, 1, 79, 1, 80}, Move{28, 3, 80, 4, 1}, Move{28, 24, 81, 24, 81},
                 Move{29, 2, 81, 2, 80}, Move{29, 5, 1, 4, 80}, Move{29, 1, 1, 1, 1},
                 Move{29, 25, 1, 25, 1}, Move{30, 2, 7, 1, 7}, Move{30, 25, 7, 25, 7},
                 Move{31, 23, 7, 24, 7}, Move{31, 24, 7, 24, 7}}) {
    if (m.column > 80) {
      // Only a text that fills the row from column 1 reaches the pending
      // column without the fit rule starting a new row.
      screen.move_to(m.row, 1);
      std::string text(80, 'q');
      text += m.code;
      screen.print(text, false);
    } else {
      screen.move_to(m.row, m.column);
      screen.print(std::string(1, m.code), false);
    }
    expect_cursor(m.to_row, m.to_column);
  }
}

TEST_F(TextScreenTest, OtherCodesAreGlyphsAndTheBellWritesByte7) {
  screen.clear();
  screen.print(std::string("\x1b[2J\x08\x1a\x7f\xff\x00", 9), false);
  EXPECT_EQ(screen.at(1, 1).code, 27);
  EXPECT_EQ(screen.at(1, 2).code, '[');
  EXPECT_EQ(screen.at(1, 5).code, 8);
  EXPECT_EQ(screen.at(1, 6).code, 26);
  EXPECT_EQ(screen.at(1, 9).code, 0);
  expect_cursor(1, 10);
  int flushes = out.flushes();
  screen.print("\a", false);
  expect_cursor(1, 10);
  EXPECT_EQ(out.bytes(), "\a");
  EXPECT_EQ(out.flushes(), flushes + 1) << "the bell waits for the next frame";
}

// Keeps what the screen sends to the printer echo.
class Paper : public ScreenListener {
 public:
  void echo(std::string_view bytes) override { printed += bytes; }
  std::string printed;
};

// The printer gets what the cells show: blanks for a tab, CR LF for every
// line end the screen makes, the wrap at column 80 among them; codes that
// only move the cursor or ring give nothing.
TEST_F(TextScreenTest, TheEchoGivesWhatTheCellsShow) {
  Paper paper;
  screen.clear();
  screen.set_listener(&paper);
  screen.set_echo(true);
  screen.print("A\tB\nC", false);
  EXPECT_EQ(paper.printed, "A       B\r\nC");
  paper.printed.clear();
  screen.move_to(5, 1);
  screen.print(std::string(85, 'x') + "\a\x1c", true);
  EXPECT_EQ(paper.printed, std::string(80, 'x') + "\r\n" + std::string(5, 'x') + "\r\n");
  paper.printed.clear();
  screen.move_to(7, 78);
  screen.print_blanks(4);
  screen.print("\x01", false);
  EXPECT_EQ(paper.printed, "   \r\n \x01");
  screen.set_echo(false);
  paper.printed.clear();
  screen.print("unseen", true);
  EXPECT_EQ(paper.printed, "");
}

TEST_F(TextScreenTest, MoveToChecksItsRange) {
  screen.move_to(25, 1);
  for (auto [row, column] : {std::pair{26, 1}, {0, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(screen.move_to(row, column), RunError);
    expect_cursor(25, 1);
  }
}

TEST_F(TextScreenTest, ACursorStartingOnRow25ScrollsOnceAtTheFirstAction) {
  screen.move_to(1, 1);
  screen.print("first", false);
  screen.move_to(2, 1);
  screen.print("second", false);
  CellScreen started(80, 25, out);
  started.start_at(25, 7);
  EXPECT_EQ(started.row(), 24);
  EXPECT_EQ(started.column(), 7);
  started.print("x", false);
  EXPECT_EQ(started.at(24, 7).code, 'x');
  started.print("", true);
  started.print("y", false);
  EXPECT_EQ(started.at(24, 1).code, 'y');
  EXPECT_EQ(started.at(23, 7).code, 'x');
}

// Glyphs and tabs printed as one text, against the rules worked byte by
// byte: the fit rule once at the start, a glyph wraps at the row's end, a
// tab blanks to its stop and wraps as one by one would.
TEST_F(TextScreenTest, GlyphsAndTabsInOneTextFollowTheRules) {
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 150, 'g');
    for (char& c : text) c = random() % 5 == 0 ? '\t' : static_cast<char>('a' + random() % 26);
    int start = 1 + static_cast<int>(random() % 80);
    std::vector<std::string> want(25, std::string(80, '.'));
    int row = 3;
    int column = start;
    if (start > 1 && !text.empty() && static_cast<int>(text.size()) > 80 - (start - 1)) {
      ++row;
      column = 1;
    }
    auto wrap = [&] {
      if (column > 80) {
        ++row;
        column = 1;
      }
    };
    for (char c : text) {
      if (c != '\t') {
        wrap();
        want[row - 1][column - 1] = c;
        ++column;
        continue;
      }
      do {
        wrap();
        int stop = column + 8 - (column - 1) % 8;
        for (; column < std::min(stop, 81); ++column) want[row - 1][column - 1] = ' ';
      } while ((column - 1) % 8 != 0);
    }
    screen.clear();
    for (int r = 1; r <= 8; ++r) {
      screen.move_to(r, 1);
      screen.print(std::string(80, '.'), false);
    }
    screen.move_to(3, start);
    screen.print(text, false);
    SCOPED_TRACE(testing::Message() << "start " << start << " text " << text);
    for (int r = 3; r <= 7; ++r) {
      std::string got;
      for (int c = 1; c <= 80; ++c) got += static_cast<char>(screen.at(r, c).code);
      EXPECT_EQ(got, want[r - 1]) << "row " << r;
    }
    expect_cursor(row, column);
  }
}

TEST_F(TextScreenTest, TheFastPathAndTheSlowPathGiveTheSameCells) {
  StringSink other_out;
  CellScreen other(80, 25, other_out);
  screen.clear();
  other.clear();
  screen.move_to(10, 30);
  other.move_to(10, 30);
  screen.print("plain text", false);
  for (char c : std::string("plain text")) other.print(std::string(1, c), false);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.at(10, c), other.at(10, c));
  EXPECT_EQ(screen.column(), other.column());
}

// Scrolls of the window (a line end on row 24) and of the whole display
// (a teletype's line feed on row 25), many and in any order, move the rows
// as a list of rows would.
TEST_F(TextScreenTest, ScrollsOfBothKindsMoveTheRowsAsAListOfRowsWould) {
  std::mt19937 random(11);
  std::vector<std::string> rows(25);
  screen.clear();
  for (int i = 0; i < 500; ++i) {
    std::string label = "row " + std::to_string(i);
    if (random() % 2 == 0) {
      screen.move_to(24, 1);
      screen.print(label, true);
      rows[23] = label;
      rows.erase(rows.begin());
      rows.insert(rows.begin() + 23, "");
    } else {
      screen.move_to(25, 1);
      screen.teletype(label + "\n");
      rows[24] = label;
      rows.erase(rows.begin());
      rows.push_back("");
    }
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(row_text(r), rows[r - 1]) << i << " row " << r;
  }
}

// What a display must replay: the window's scrolls, the first scroll of the
// whole display, and every scroll after it as the window's.
TEST_F(TextScreenTest, TheScrollsTakenAreTheWindowsTheWholeOnceAndTheWindowsAgain) {
  screen.clear();
  screen.take_scrolls();
  auto window = [&] {
    screen.move_to(24, 1);
    screen.print("", true);
  };
  auto whole = [&] {
    screen.move_to(25, 1);
    screen.teletype("\n");
  };
  window();
  window();
  whole();
  window();
  whole();
  window();
  Scrolls taken = screen.take_scrolls();
  EXPECT_EQ(taken.window_first, 2);
  EXPECT_TRUE(taken.whole);
  EXPECT_EQ(taken.window_after, 3);
  taken = screen.take_scrolls();
  EXPECT_EQ(taken.window_first + taken.window_after, 0);
  EXPECT_FALSE(taken.whole);
  for (int i = 0; i < 100; ++i) window();
  EXPECT_EQ(screen.take_scrolls().window_first, 25) << "no more than the screen's rows";
}

void expect_same_screens(const CellScreen& a, const CellScreen& b, int round) {
  ASSERT_EQ(a.row(), b.row()) << round;
  ASSERT_EQ(a.column(), b.column()) << round;
  for (int r = 1; r <= a.height(); ++r) {
    for (int c = 1; c <= a.width(); ++c) {
      ASSERT_EQ(a.at(r, c), b.at(r, c)) << round << " at " << r << "," << c;
    }
  }
}

// An output line takes the short way where it can; the cells and the
// cursor are those of its spaces, its text and its line end, wherever the line starts, also at
// the pending column and on row 25. Where it cannot, it does nothing.
TEST(ShortLine, GivesWhatItsThreePrintsGive) {
  std::mt19937 random(5);
  static const char kBytes[] = {'a', 'b', ' ', '\x01', '\xdb', '\t', '\r'};
  int taken = 0;
  int taken_with_tabs = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 90, 'x');
    // Most texts are glyphs alone, or glyphs and tabs, as most lines are.
    std::size_t kinds = std::array<std::size_t, 3>{5, 6, 7}[random() % 3];
    for (char& c : text) c = kBytes[random() % kinds];
    std::size_t count = random() % 85;
    StringSink short_out, long_out, untouched_out;
    CellScreen short_way(80, 25, short_out), long_way(80, 25, long_out),
        untouched(80, 25, untouched_out);
    int row = 1 + static_cast<int>(random() % 25);
    int column = 1 + static_cast<int>(random() % 81);
    for (CellScreen* screen : {&short_way, &long_way, &untouched}) {
      screen->start_at(std::min(row, 24), 1);
      screen->move_to(row, 1);
      screen->print(std::string(static_cast<std::size_t>(column - 1), '-'), false);
    }
    long_way.print_blanks(count);
    long_way.print(text, false);
    long_way.print("", true);
    bool glyphs = text.find_first_of("\t\r") == std::string::npos;
    // The spaces must not wrap, and the text must fit a row.
    bool fits = count < 80 && static_cast<int>(count) <= 81 - column && text.size() <= 80;
    bool plain = std::none_of(text.begin(), text.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (short_way.print_short_line(count, text, plain && random() % 2 == 0)) {
      ++taken;
      if (!glyphs) ++taken_with_tabs;
      EXPECT_TRUE(fits && text.find('\r') == std::string::npos) << round;
      expect_same_screens(short_way, long_way, round);
    } else {
      EXPECT_FALSE(glyphs && fits) << round;
      expect_same_screens(short_way, untouched, round);
    }
  }
  EXPECT_GT(taken, 700);
  EXPECT_GT(taken_with_tabs, 100) << taken_with_tabs;
}

// A run of raw lines on a row gives the cells and the cursor of its lines
// printed there one after the other: lines of glyphs that fit, among
// empty, tabbed and long ones that wrap and scroll; with their cells known
// or not.
TEST(LineRun, GivesWhatItsLinesPrintedInTurnGive) {
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    BuiltRun built = random_run(random);
    StringSink run_out, bare_out, lines_out;
    CellScreen by_run(80, 25, run_out), by_bare_run(80, 25, bare_out), by_lines(80, 25, lines_out);
    int row = 20 + static_cast<int>(random() % 6);
    std::string before(random() % 2 == 0 ? 0 : 100, '-');
    for (CellScreen* screen : {&by_run, &by_bare_run, &by_lines}) {
      screen->start_at(std::min(row, 24), 1);
      screen->print(before, false);
    }
    by_run.print_run_at_row(row, built.run());
    by_bare_run.print_run_at_row(row, built.run_without_cells());
    built.print_in_turn(by_lines, row);
    expect_same_screens(by_run, by_lines, round);
    expect_same_screens(by_bare_run, by_lines, round);
    EXPECT_EQ(run_out.bytes(), lines_out.bytes()) << round;
    EXPECT_EQ(bare_out.bytes(), lines_out.bytes()) << round;
  }
}

// A long run of short lines, as most input is, over a row of other cells:
// each column keeps what the last line to reach it put there, the columns
// none reaches keep theirs.
TEST(LineRun, ShortLinesLeaveEachColumnToTheLastThatReachesIt) {
  std::mt19937 random(12);
  for (int round = 0; round < 400; ++round) {
    BuiltRun built;
    const std::size_t longest = 2 + random() % 40;
    for (std::size_t i = 0, count = 20 + random() % 200; i < count; ++i) {
      std::string text(1 + random() % longest, static_cast<char>('a' + i % 26));
      if (random() % 3 == 0) text[random() % text.size()] = '\t';
      built.add(text);
    }
    StringSink run_out, lines_out;
    CellScreen by_run(80, 25, run_out), by_lines(80, 25, lines_out);
    for (CellScreen* screen : {&by_run, &by_lines}) {
      screen->start_at(24, 1);
      screen->print(std::string(79, '-'), false);
    }
    by_run.print_run_at_row(24, built.run());
    built.print_in_turn(by_lines, 24);
    expect_same_screens(by_run, by_lines, round);
  }
}

// Lines of a few glyphs and tabs, some empty, some that run past the row,
// now and then one with a code that acts: a file's raw lines.
BuiltRun lines_of_a_file(std::mt19937& random) {
  BuiltRun built;
  for (std::size_t i = 0, count = 1 + random() % 200; i < count; ++i) {
    std::size_t size = random() % 12 == 0 ? 81 + random() % 300 : random() % 45;
    std::string text(size, static_cast<char>('a' + i % 26));
    for (char& c : text) c = random() % 9 == 0 ? '\t' : c;
    if (random() % 500 == 0 && size != 0) text[random() % size] = '\x0B';
    built.add(text);
  }
  return built;
}

// Of a run, the lines that show, printed alone, give what all its lines
// printed in turn give, whatever the screen held and wherever the cursor
// stood, also from row 25 and at the pending column; most of a file's
// lines do not show, and where the cells are not known every line does.
TEST(LineRun, TheLinesThatShowGiveWhatTheWholeRunGives) {
  std::mt19937 random(14);
  std::size_t lines = 0;
  std::size_t shown_lines = 0;
  for (int round = 0; round < 800; ++round) {
    BuiltRun built = round % 4 == 0 ? random_run(random) : lines_of_a_file(random);
    StringSink thin_out, whole_out;
    CellScreen thin(80, 25, thin_out), whole(80, 25, whole_out);
    const int row = 20 + static_cast<int>(random() % 6);
    const int start_row = 20 + static_cast<int>(random() % 6);
    const int start_column = 1 + static_cast<int>(random() % 80);
    const std::string before(random() % 3 == 0 ? 0 : random() % 200, '-');
    for (CellScreen* screen : {&thin, &whole}) {
      screen->start_at(start_row, start_column);
      screen->print(before, false);
    }
    std::uint16_t shown[LineRun::kMostLines];
    const std::size_t count = thin.lines_that_show(built.run(), shown);
    ASSERT_LE(count, built.lines.size());
    BuiltRun kept;
    for (std::size_t i = count; i-- > 0;) {
      if (count == built.lines.size()) {
        kept.add(built.lines[count - 1 - i].first);
        continue;
      }
      ASSERT_TRUE(i == 0 || shown[i] < shown[i - 1]) << round << " in order, the last first";
      kept.add(built.lines[shown[i]].first);
    }
    if (count != built.lines.size()) {
      ASSERT_EQ(shown[0], built.lines.size() - 1) << round;
    }
    lines += built.lines.size();
    shown_lines += count;
    thin.print_run_at_row(row, kept.run());
    built.print_in_turn(whole, row);
    expect_same_screens(thin, whole, round);
    ASSERT_EQ(thin_out.bytes(), whole_out.bytes()) << round;
    const Scrolls thin_scrolls = thin.take_scrolls();
    const Scrolls whole_scrolls = whole.take_scrolls();
    ASSERT_EQ(thin_scrolls.window_first, whole_scrolls.window_first) << round;
    ASSERT_EQ(thin_scrolls.whole, whole_scrolls.whole) << round;
    ASSERT_EQ(thin_scrolls.window_after, whole_scrolls.window_after) << round;
    ASSERT_EQ(thin.lines_that_show(built.run_without_cells(), shown), built.lines.size()) << round;
  }
  EXPECT_LT(shown_lines * 3, lines) << shown_lines << " of " << lines;
}

// The console's teletype places runs of bytes at once; the cells, the
// cursor and the bells are those of one byte at a time.
TEST(Teletype, RunsGiveWhatOneByteAtATimeGives) {
  std::mt19937 random(99);
  static const char kBytes[] = {'a', 'b', ' ', '\r', '\n', '\b', '\a', '\t', '\x1b', '\xdb'};
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 400, 'x');
    for (char& c : text) c = kBytes[random() % sizeof kBytes];
    StringSink whole_out, bytes_out;
    CellScreen whole(80, 25, whole_out), bytes(80, 25, bytes_out);
    int row = 1 + static_cast<int>(random() % 25);
    int column = 1 + static_cast<int>(random() % 80);
    whole.start_at(row, column);
    bytes.start_at(row, column);
    whole.teletype(text);
    for (char c : text) bytes.teletype(std::string(1, c));
    ASSERT_EQ(whole.row(), bytes.row()) << round;
    ASSERT_EQ(whole.column(), bytes.column()) << round;
    EXPECT_EQ(whole_out.bytes(), bytes_out.bytes()) << round;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(whole.at(r, c), bytes.at(r, c)) << round << " at " << r << "," << c;
      }
    }
  }
}

// A console line is the teletype of its spaces, its text and CR LF.
TEST(Teletype, ALineGivesWhatItsBytesGive) {
  std::mt19937 random(17);
  static const char kBytes[] = {'a', ' ', '\t', '\r', '\n', '\b', '\xdb'};
  for (int round = 0; round < 500; ++round) {
    std::string text(random() % 100, 'x');
    for (char& c : text) c = kBytes[random() % (random() % 3 == 0 ? sizeof kBytes : 3)];
    std::size_t count = random() % 260;
    StringSink line_out, bytes_out;
    CellScreen line(80, 25, line_out), bytes(80, 25, bytes_out);
    int row = 1 + static_cast<int>(random() % 25);
    int column = 1 + static_cast<int>(random() % 80);
    line.start_at(row, column);
    bytes.start_at(row, column);
    line.teletype_line(count, text);
    bytes.teletype(std::string(count, ' ') + text + "\r\n");
    expect_same_screens(line, bytes, round);
  }
}

}  // namespace
}  // namespace glem2
