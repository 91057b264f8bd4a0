/*
 * Runs the renderer against a small in-memory terminal and compares what that terminal ends up
 * showing with the screen model. Text printed on a CellScreen is drawn by the Renderer as bytes
 * into MiniTerminal, which turns them into cells, a cursor and a scroll region for the tests to
 * read back. The fixture tests use a terminal of the model's own size; the RendererSizes tests
 * place, cut off, move or replace the block in other sizes. Where the start of a run matters, the
 * order is listener, start_at(), begin(), printing, then refresh() or release().
 */
#include "screen/renderer.h"

#include <gtest/gtest.h>

#include "screen/cell_screen.h"
#include "screen/cp437.h"
#include "support/string_sink.h"

namespace glem2 {
namespace {

// Just enough of a terminal to follow what the renderer sends: cursor
// moves, the scroll region, line feeds and UTF-8 text.
class MiniTerminal : public host::ByteSink {
 public:
  MiniTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(rows, std::vector<std::string>(columns, " ")) {
    // The region starts as the whole terminal, so until an 'r' sequence arrives a line feed on the
    // last row scrolls every row.
    bottom_ = rows;
  }
  // Fills every cell, as the earlier work of a shell would.
  void fill(char c) {
    // With a character other than a blank, untouched cells can be told from erased ones, since
    // row() trims blanks off the end.
    for (auto& row : cells_) std::fill(row.begin(), row.end(), std::string(1, c));
  }
  // Tests compare this count before and after a step to learn whether a frame went out.
  void flush() override { ++flushes; }

  // Rows count from 1. On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // result is empty.
  std::string row(int r) const {
    std::string text;
    for (const std::string& cell : cells_[r - 1]) text += cell;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Sets cells directly, without the parser, so the cursor stays put and nothing is added to
  // written. The text must fit the row.
  void put_text(int r, std::string_view text) {
    for (std::size_t c = 0; c < text.size(); ++c) cells_[r - 1][c] = std::string(1, text[c]);
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible = true;
  std::string written;
  int flushes = 0;

 private:
  // No parser state is kept between calls, so an escape sequence or a UTF-8 character has to lie
  // whole within one chunk.
  void overflow(std::string_view bytes) override {
    written += bytes;
    for (std::size_t i = 0; i < bytes.size();) i = take(bytes, i);
  }
  // Consumes one control byte, escape sequence or character at i and returns the index just after
  // it.
  std::size_t take(std::string_view b, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) return escape(b, i);
    if (c == '\n') {
      // Scrolls the region alone. With region 1 to 24 of 25 rows, erasing index 0 leaves old row
      // 25 at index 23; the blank row goes in before it, so row 25 keeps its place.
      if (row_ == bottom_) {
        cells_.erase(cells_.begin() + top_ - 1);
        cells_.insert(cells_.begin() + bottom_ - 1, std::vector<std::string>(columns_, " "));
      } else if (row_ < rows_) {
        // Outside the region's bottom row the cursor just steps down; on the terminal's last row
        // it stays, and nothing scrolls.
        ++row_;
      }
      return i + 1;
    }
    if (c == '\r') {
      column_ = 1;
      return i + 1;
    }
    EXPECT_GE(c, 0x20) << "a control byte reached the terminal: " << int(c);
    // The lead byte gives the length: "═" starts with 0xE2, so its three bytes fill one cell and
    // move the cursor one column.
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // There is no wrapping: text past the last column is dropped while the column still counts up,
    // so a row written to its end leaves the cursor at columns_ + 1.
    if (column_ <= columns_) cells_[row_ - 1][column_ - 1] = std::string(b.substr(i, length));
    ++column_;
    return i + length;
  }
  std::size_t escape(std::string_view b, std::size_t i) {
    if (b[i + 1] == '7' || b[i + 1] == '8') {
      // One place is remembered, so a second save replaces the first.
      if (b[i + 1] == '7') saved_ = {row_, column_};
      if (b[i + 1] == '8') std::tie(row_, column_) = saved_;
      return i + 2;
    }
    EXPECT_EQ(b[i + 1], '[');
    // A final byte from 0x40 to 0x7e ends the sequence; whatever precedes it is parameters.
    std::size_t end = i + 2;
    while (end < b.size() && !(b[end] >= 0x40 && b[end] <= 0x7e)) ++end;
    std::string params(b.substr(i + 2, end - i - 2));
    char final = b[end];
    std::vector<int> numbers;
    int n = 0;
    bool any = false;
    // "12;40" gives 12 and 40, and an empty field before a semicolon gives 0. The '?' of "?25" is
    // skipped here; that sequence is recognised by its params text below.
    for (char p : params) {
      if (p >= '0' && p <= '9') {
        n = n * 10 + (p - '0');
        any = true;
      } else if (p == ';') {
        numbers.push_back(any ? n : 0);
        n = 0;
        any = false;
      }
    }
    if (any) numbers.push_back(n);
    if (final == 'H') {
      row_ = numbers.size() > 0 ? numbers[0] : 1;
      column_ = numbers.size() > 1 ? numbers[1] : 1;
    } else if (final == 'r') {
      top_ = numbers.size() > 0 ? numbers[0] : 1;
      bottom_ = numbers.size() > 1 ? numbers[1] : rows_;
      // Setting the region homes the cursor, as on a real terminal, so the renderer has to put the
      // cursor back afterwards.
      row_ = column_ = 1;
    } else if (final == 'K') {
      blank(row_, column_);
    } else if (final == 'J') {
      // Erases from the cursor to the end of the terminal; with parameter 2 the rows above are
      // erased as well.
      for (int r = row_; r <= rows_; ++r) blank(r, r == row_ ? column_ : 1);
      EXPECT_TRUE(params.empty() || params == "2") << "J " << params;
      if (params == "2") {
        for (int r = 1; r <= rows_; ++r) blank(r, 1);
      }
    } else if (params == "?25" && (final == 'l' || final == 'h')) {
      cursor_visible = final == 'h';
    } else {
      // Colour sequences are accepted without effect, and any other final byte fails the test.
      EXPECT_EQ(final, 'm') << "unexpected sequence " << params << final;
    }
    return end + 1;
  }

  void blank(int r, int from) {
    for (int c = from; c <= columns_; ++c) cells_[r - 1][c - 1] = " ";
  }

  int rows_;
  int columns_;
  // One string per cell, because a glyph in UTF-8 may take several bytes.
  std::vector<std::vector<std::string>> cells_;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int bottom_;
  std::pair<int, int> saved_{1, 1};
};

// The renderer holds references to the screen and the terminal, so it is declared after both and
// destroyed before them. Size 25 by 80 puts the model's row 1 on the terminal's row 1.
class RendererTest : public testing::Test {
 protected:
  StringSink bell_out;
  MiniTerminal terminal{25, 80};
  CellScreen screen{80, 25, bell_out};
  Renderer renderer{screen, terminal, GlyphSet::kUtf8, host::TerminalSize{25, 80}, 1};
  void SetUp() override { screen.set_listener(&renderer); }
};

// Codes 0xC9, 0xCD and 0xBB are 201, 205 and 187 in code page 437, drawn as a corner, a bar and a
// corner. Two line ends from row 2 leave the cursor on row 4.
TEST_F(RendererTest, DrawsTheModelAndKeepsWhatItNeverWrote) {
  terminal.put_text(1, "shell prompt$ glem2");
  terminal.put_text(25, "status line");
  screen.start_at(2, 1);
  renderer.begin();
  screen.print("IN.TXT", true);
  screen.print(std::string(1, '\xC9') + "\xCD\xBB", true);
  renderer.refresh();
  EXPECT_EQ(terminal.row(1), "shell prompt$ glem2");
  EXPECT_EQ(terminal.row(2), "IN.TXT");
  EXPECT_EQ(terminal.row(3), "╔═╗");
  EXPECT_EQ(terminal.row(25), "status line");
  EXPECT_EQ(terminal.cursor_row(), 4);
  EXPECT_EQ(terminal.cursor_column(), 1);
  EXPECT_TRUE(terminal.cursor_visible);
}

// The line ends of the empty line and of "one" each scroll rows 1 to 24 once, taking the earlier
// text from row 24 to row 22. Row 25 lies outside the window and stays.
TEST_F(RendererTest, ScrollsTheTerminalRowsWithTheModel) {
  terminal.put_text(24, "before the run");
  terminal.put_text(25, "status line");
  screen.start_at(24, 15);
  renderer.begin();
  screen.print("", true);
  screen.print("one", true);
  screen.print("two", false);
  renderer.refresh();
  EXPECT_EQ(terminal.row(22), "before the run");
  EXPECT_EQ(terminal.row(23), "one");
  EXPECT_EQ(terminal.row(24), "two");
  EXPECT_EQ(terminal.row(25), "status line");
  // Forty further scrolls exceed the window's 24 rows, so all earlier text leaves it.
  for (int i = 0; i < 40; ++i) screen.print("", true);
  renderer.refresh();
  EXPECT_EQ(terminal.row(21), "");
  EXPECT_EQ(terminal.row(25), "status line");
}

// Scrolls of the window and of the whole display in turn, as console
// output between raw lines gives them, wait for one frame, which replays
// them in order: the terminal ends as the model, and keeps what the run
// never wrote where it has not scrolled away.
TEST_F(RendererTest, ScrollsOfBothKindsInTurnWaitForOneFrame) {
  terminal.put_text(1, "before the run");
  screen.start_at(25, 1);
  renderer.begin();
  int flushes = terminal.flushes;
  for (int i = 0; i < 400; ++i) {
    screen.move_to(24, 1);
    screen.print("raw " + std::to_string(i), true);
    // The printed line above scrolls the window; this output runs over the last row and scrolls
    // the whole display, so the two kinds alternate and their order decides where each row ends
    // up.
    screen.teletype("\r\ncopy " + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(terminal.flushes, flushes) << "no frame in between";
  renderer.refresh();
  for (int row = 1; row <= 25; ++row) {
    std::string want;
    for (int column = 1; column <= 80; ++column) {
      want += static_cast<char>(screen.at(row, column).code);
    }
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(terminal.row(row), want) << row;
  }
}

// Code 27 is drawn as an arrow, so a text cannot clear the display or set a title. The bell code
// takes no cell and goes to the model's own sink instead of the terminal.
TEST_F(RendererTest, EscapeSequencesInTextsAreGlyphs) {
  screen.clear();
  screen.print("\x1b[2J\x1b]0;title\a", false);
  renderer.refresh();
  EXPECT_EQ(terminal.row(1), "←[2J←]0;title");
  EXPECT_EQ(bell_out.bytes(), "\a");
}

TEST_F(RendererTest, RefreshWritesOnlyChangesAndOnceEach) {
  screen.clear();
  screen.print("hello", false);
  renderer.refresh();
  int flushes = terminal.flushes;
  std::size_t written = terminal.written.size();
  renderer.refresh();
  EXPECT_EQ(terminal.flushes, flushes) << "nothing changed, nothing written";
  screen.move_to(1, 1);
  screen.print("j", false);
  renderer.refresh();
  EXPECT_EQ(terminal.row(1), "jello");
  // One changed letter costs a few cursor moves and the letter; redrawing even the one row of 80
  // cells would exceed this bound.
  EXPECT_LT(terminal.written.size() - written, 40u);
}

// Printing 80 characters leaves the model waiting to wrap. MiniTerminal's cursor stands at 81
// after the last one, so 80 is reached only if the renderer moves the cursor explicitly.
TEST_F(RendererTest, ThePendingColumnShowsTheCursorInColumn80) {
  screen.clear();
  screen.print(std::string(80, 'x'), false);
  renderer.refresh();
  EXPECT_EQ(terminal.cursor_row(), 1);
  EXPECT_EQ(terminal.cursor_column(), 80);
}

TEST_F(RendererTest, ReleaseGivesBackTheWholeDisplay) {
  screen.clear();
  screen.move_to(24, 1);
  screen.print("last", false);
  renderer.release();
  EXPECT_EQ(terminal.row(24), "last");
  // The first line feed moves from row 24 to 25 and the second scrolls. Were the region still rows
  // 1 to 24, both would scroll and "last" would be on row 22.
  terminal.write("\r\n\r\n");
  EXPECT_EQ(terminal.row(24), "") << "the last row scrolls the whole display";
  EXPECT_EQ(terminal.row(23), "last");
}

// The model's row as a terminal shows it, in code page 437's ASCII part.
std::string model_row(const CellScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.width(); ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A run's kinds of screen work: the frame, a wrapped line, scrolls of the
// window, the last row, and console output scrolling the whole display.
void work_on(CellScreen& screen, Renderer& renderer) {
  screen.clear();
  screen.move_to(5, 30);
  screen.print("frame", true);
  for (int i = 0; i < 30; ++i) {
    screen.move_to(24, 1);
    // "raw 0" and 90 letters make 95 characters, which wrap after column 80 and scroll the window.
    screen.print("raw " + std::to_string(i) + std::string(90, 'w'), true);
    if (i % 7 == 0) screen.teletype("\r\ncopy " + std::to_string(i) + "\r\n");
    // Refreshing on every fifth turn leaves several scrolls pending for one frame.
    if (i % 5 == 0) renderer.refresh();
  }
  screen.move_to(25, 1);
  screen.print("last row", false);
  // The cursor checks of the sizes test rely on this last place, row 12 and column 40.
  screen.move_to(12, 40);
  renderer.refresh();
}

struct Placement {
  int rows, columns, start_row;
  // A taller terminal gives max(1, start_row - 24), so start row 31 gives 7 and 12 gives 1. A
  // shorter one gives rows - 24, so 20 rows give -4 and the model's first five rows are cut off.
  int top;  // the terminal row of the model's first row
};

// In a terminal of any size of at least 80 columns, the rows it shows of
// the model are cell for cell the model's, the columns past 80 are blank,
// the rows outside the block keep what they had, and the cursor stands where
// the model has it.
TEST(RendererSizes, TheModelStandsAsABlockOnAnyTerminal) {
  for (const Placement& p :
       {Placement{25, 80, 25, 1}, Placement{40, 120, 1, 1}, Placement{40, 120, 31, 7},
        Placement{40, 120, 40, 16}, Placement{30, 100, 12, 1}, Placement{60, 200, 45, 21},
        Placement{24, 80, 24, 0}, Placement{20, 100, 3, -4}}) {
    SCOPED_TRACE(testing::Message() << p.columns << "x" << p.rows << " from row " << p.start_row);
    StringSink out;
    MiniTerminal terminal(p.rows, p.columns);
    // The dots show which cells the renderer touched: they must survive outside the block and
    // vanish inside it, even past column 80.
    terminal.fill('.');
    CellScreen screen(80, 25, out);
    Renderer renderer(screen, terminal, GlyphSet::kAscii, host::TerminalSize{p.rows, p.columns},
                      p.start_row);
    screen.set_listener(&renderer);
    host::Position start = renderer.model_position(host::Position{p.start_row, 5});
    // Start row 31 with top 7 falls on model row 25.
    EXPECT_EQ(start.row, p.start_row - p.top + 1);
    screen.start_at(start.row, start.column);
    renderer.begin();
    work_on(screen, renderer);
    for (int row = 1; row <= p.rows; ++row) {
      int model = row - p.top + 1;
      if (model >= 1 && model <= 25) {
        EXPECT_EQ(terminal.row(row), model_row(screen, model)) << "row " << row;
      } else {
        EXPECT_EQ(terminal.row(row), std::string(p.columns, '.')) << "row " << row;
      }
    }
    EXPECT_EQ(terminal.cursor_row(), 12 + p.top - 1);
    EXPECT_EQ(terminal.cursor_column(), 40);
    screen.move_to(25, 9);
    renderer.release();
    terminal.write("\r\n");
    // With top 7 this is row 31, the bottom of the region that release() sets, so the line feed
    // scrolls rows 7 to 31 and leaves row 6 alone.
    int last = 25 + p.top - 1;
    EXPECT_EQ(terminal.row(last), "") << "the block's last row scrolls the block";
    EXPECT_EQ(terminal.row(last - 1), "last row");
    if (p.top > 1) {
      EXPECT_EQ(terminal.row(p.top - 1), std::string(p.columns, '.'));
    }
    renderer.give_back();
    // Changing the region homes the cursor, so this fails unless give_back() restores the place.
    EXPECT_EQ(terminal.cursor_row(), last);
  }
}

TEST(RendererSizes, ATooNarrowTerminalShowsANoticeUntilItGrows) {
  StringSink out;
  // MiniTerminal is larger than the size the renderer is told, so the notice, longer than 70
  // columns, can be read from one row.
  MiniTerminal terminal(40, 120);
  CellScreen screen(80, 25, out);
  Renderer renderer(screen, terminal, GlyphSet::kAscii, host::TerminalSize{20, 70}, 20);
  screen.set_listener(&renderer);
  screen.start_at(1, 1);
  renderer.begin();
  EXPECT_EQ(terminal.row(1),
            "glem2 needs a terminal of 80 columns and 25 rows; this one is 70 by 20. The "
            "conversion goes on.");
  work_on(screen, renderer);
  EXPECT_EQ(terminal.row(2), "") << "nothing of the screen";
  // Grown, the block stands on the first rows; shrunk, the notice is back.
  renderer.resize(host::TerminalSize{40, 120});
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.row(row), model_row(screen, row));
  renderer.resize(host::TerminalSize{20, 70});
  EXPECT_EQ(terminal.row(1).substr(0, 25), "glem2 needs a terminal of");
  EXPECT_EQ(terminal.row(3), "");
}

// A smaller terminal moves the block up just enough; a larger one keeps it
// where it is; nothing stale stays below its first row.
TEST(RendererSizes, AResizeMovesTheBlockOnlyAsFarAsItMust) {
  StringSink out;
  MiniTerminal terminal(40, 120);
  terminal.fill('.');
  CellScreen screen(80, 25, out);
  Renderer renderer(screen, terminal, GlyphSet::kAscii, host::TerminalSize{40, 120}, 35);
  screen.set_listener(&renderer);
  screen.start_at(renderer.model_position(host::Position{35, 1}).row, 1);
  renderer.begin();
  work_on(screen, renderer);
  // Block on rows 11 to 35; the terminal keeps its rows, and 30 of them
  // hold the block on rows 6 to 30.
  renderer.resize(host::TerminalSize{30, 120});
  EXPECT_EQ(terminal.row(5), std::string(120, '.'));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.row(row + 5), model_row(screen, row));
  for (int row = 31; row <= 40; ++row) EXPECT_EQ(terminal.row(row), "");
  renderer.resize(host::TerminalSize{40, 120});
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.row(row + 5), model_row(screen, row));
  screen.move_to(24, 1);
  screen.print("after", true);
  renderer.refresh();
  // Model row 24 is terminal row 29 with the top at 6; the line end scrolls the text up to row 28.
  EXPECT_EQ(terminal.row(28), "after");
  EXPECT_EQ(terminal.row(29), "");
  EXPECT_EQ(terminal.row(5), std::string(120, '.')) << "the window scrolls inside the block";
}

TEST(Glyphs, AsciiStandInsOutsideUtf8) {
  EXPECT_EQ(glyph_bytes(201, GlyphSet::kAscii), "+");
  EXPECT_EQ(glyph_bytes(186, GlyphSet::kAscii), "|");
  EXPECT_EQ(glyph_bytes(205, GlyphSet::kAscii), "-");
  // In ASCII an undrawable code becomes a visible character; sent as it is, 27 would start an
  // escape sequence.
  EXPECT_EQ(glyph_bytes(27, GlyphSet::kAscii), "?");
  EXPECT_EQ(glyph_bytes(0, GlyphSet::kUtf8), " ");
  EXPECT_EQ(glyph_bytes(255, GlyphSet::kUtf8), " ");
  EXPECT_EQ(glyph_bytes(127, GlyphSet::kUtf8), "⌂");
  EXPECT_EQ(glyph_bytes(8, GlyphSet::kUtf8), "◘");
  EXPECT_EQ(glyph_bytes(26, GlyphSet::kUtf8), "→");
  EXPECT_EQ(glyph_bytes(205, GlyphSet::kUtf8), "═");
}

}  // namespace
}  // namespace glem2
