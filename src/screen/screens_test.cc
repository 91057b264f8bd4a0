/*
 * Checks each screen by drawing it on an 80 by 25 CellScreen and comparing whole rows, frame
 * pieces included, with expected text. Most tests start from the work screen and follow how wraps
 * and scrolls move it, so the expected row numbers are the drawn rows less the scrolls that came
 * after. The cursor and the bell bytes are checked where later output depends on them.
 */
#include "screen/screens.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "screen/cell_screen.h"
#include "screen/screen_texts.h"
#include "support/string_sink.h"

namespace glem2 {
namespace {

class ScreensTest : public testing::Test {
 protected:
  // A row as text, with the frame codes shown as letters to keep the
  // expectations readable.
  std::string row(int r) {
    // Blanks at the end are trimmed, so expected texts that end in blanks are cut with substr in
    // the tests.
    std::string text;
    for (int c = 1; c <= 80; ++c) {
      switch (screen.at(r, c).code) {
        case 201:
          text += 'F';
          break;
        case 187:
          text += '7';
          break;
        case 200:
          text += 'L';
          break;
        case 188:
          text += 'J';
          break;
        case 186:
          text += '|';
          break;
        case 205:
          text += '=';
          break;
        default:
          text += static_cast<char>(screen.at(r, c).code);
      }
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Puts the text's first character in the given column, counted from 1: column 30 gets 29 blanks
  // before it.
  static std::string at(int column, std::string_view text) {
    std::string line(static_cast<std::size_t>(column - 1), ' ');
    line.append(text);
    return line;
  }
  void show_work(std::string_view in = "IN.TXT", std::string_view out = "OUT.TXT") {
    screen.clear();
    show_work_screen(screen, in, out);
  }

  // The screen is built on the sink, so the sink is declared first.
  StringSink sink;
  CellScreen screen{80, 25, sink};
};

const std::string kFrameBar = std::string("F").append(19, '=').append("7");

// Pins the trailing blanks too, which row() trims away and the row comparisons therefore cannot
// see.
TEST_F(ScreensTest, TextsHaveTheirLengths) {
  EXPECT_EQ(texts::kFromLine.size(), 32u);
  EXPECT_EQ(texts::kToLine.size(), 22u);
  EXPECT_EQ(texts::kExplanation1.size(), 56u);
  EXPECT_EQ(texts::kExplanation2.size(), 39u);
  EXPECT_EQ(texts::kExplanation3.size(), 63u);
  EXPECT_EQ(texts::kExplanation4.size(), 28u);
  EXPECT_EQ(texts::kWarning.size(), 47u);
  EXPECT_EQ(texts::kMakerCredit.size(), 50u);
  EXPECT_EQ(texts::kAddressCredit.size(), 57u);
  EXPECT_EQ(texts::kBoardCredit.size(), 62u);
  EXPECT_EQ(texts::kDonation1.size(), 65u);
  EXPECT_EQ(texts::kDonation2.size(), 65u);
  EXPECT_EQ(texts::kDonation3.size(), 51u);
  EXPECT_EQ(texts::kVersion.size(), 47u);
  EXPECT_EQ(texts::kUsage1.size(), 53u);
  EXPECT_EQ(texts::kUsage2.size(), 60u);
  EXPECT_EQ(texts::kUsage3.size(), 64u);
  EXPECT_EQ(texts::kUsage4.size(), 55u);
  EXPECT_EQ(texts::kUsage5.size(), 66u);
  EXPECT_EQ(texts::kUsage6.size(), 56u);
  EXPECT_EQ(texts::kUsageMaker.size(), 46u);
  EXPECT_EQ(texts::kUsageAddress.size(), 59u);
  EXPECT_EQ(texts::kUsageBoard.size(), 59u);
}

TEST_F(ScreensTest, WorkScreen) {
  show_work();
  // Element 0 stays unused so that the index is the row number; rows not set below are expected
  // blank.
  std::vector<std::string> want(26);
  want[5] = at(30, "F" + std::string(19, '=') + "7");
  want[6] = at(30, "|" + std::string(19, ' ') + "|");
  want[7] = at(30, "|       Glem        |");
  want[8] = want[6];
  want[9] = at(30, "L" + std::string(19, '=') + "J");
  want[12] = std::string(texts::kFromLine) + "IN.TXT";
  want[13] = std::string(texts::kToLine) + "OUT.TXT";
  want[14] = std::string(texts::kExplanation1);
  // The text has 39 characters, the last a blank.
  want[15] = std::string(texts::kExplanation2.substr(0, 38));
  want[16] = std::string(texts::kExplanation3);
  want[17] = std::string(texts::kExplanation4);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), want[r]) << "row " << r;
  EXPECT_EQ(screen.row(), 19);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ScreensTest, LongNamesMoveTheWorkScreenDown) {
  // 32 + 48 fills the row exactly, and the line end then moves down one row, not two.
  show_work(std::string(48, 'A'), "B");
  EXPECT_EQ(row(12), std::string(texts::kFromLine) + std::string(48, 'A'));
  EXPECT_EQ(row(13), std::string(texts::kToLine) + "B");
  // 32 + 49 and 22 + 59 both come to 81, so each name moves whole to the next row and explanation
  // 4 lands on row 19 instead of 17.
  show_work(std::string(49, 'A'), std::string(59, 'B'));
  EXPECT_EQ(row(13), std::string(49, 'A'));
  EXPECT_EQ(row(14), std::string(texts::kToLine.substr(0, 21)));
  EXPECT_EQ(row(15), std::string(59, 'B'));
  EXPECT_EQ(row(19), std::string(texts::kExplanation4));
  // A later warning writes over columns 14 to 60 of explanation 4.
  show_length_warning(screen);
  EXPECT_EQ(row(19), "     to next " + std::string(texts::kWarning));
}

TEST_F(ScreensTest, RawLinesOnRow24) {
  show_work();
  show_raw_line(screen, std::string(60, 'x'));
  show_raw_line(screen, "0123456789");
  // A raw line has no line end and does not clear the row, so the 10 new characters leave 50 of
  // the earlier 60.
  EXPECT_EQ(row(24), "0123456789" + std::string(50, 'x'));
  show_raw_line(screen, std::string(80, 'y'));
  // Exactly 80 characters wait at the end of the row without scrolling; the 81st below wraps and
  // moves the frame up by one.
  EXPECT_EQ(row(5), at(30, kFrameBar));
  show_raw_line(screen, std::string(80, 'y') + "z");
  EXPECT_EQ(row(4), at(30, kFrameBar));
  EXPECT_EQ(row(24), "z");
  show_raw_line(screen, "ab\ncd");
  EXPECT_EQ(row(23), "ab");
  EXPECT_EQ(row(24), "cd");
  // The literal is split because "\x0ccd" would be read as one long hexadecimal escape.
  show_raw_line(screen,
                "ab\x0c"
                "cd");
  EXPECT_EQ(row(1), "cd");
  // The frame had moved up to start on row 3, so a blank row 4 shows that the form feed cleared
  // the display.
  EXPECT_EQ(row(4), "");
}

TEST_F(ScreensTest, FinishScreenOfAnOrdinaryRun) {
  show_work();
  show_raw_line(screen, "some line");
  screen.bell();
  show_length_warning(screen);
  // This scrolls the blanked row to 23, where the address credit is printed later; without the
  // blanking, the end of a long raw line could show beside it.
  blank_raw_line_row(screen);
  show_finish_screen(screen);
  std::vector<std::string> want(26);
  // Six scrolls in all, one from the blanking and five from the finish screen, take the title from
  // row 7 to row 1 and the warning from 19 to 13. "Finished!" is printed after the first of them
  // and goes from 20 to 15.
  want[1] = at(30, "|       Glem        |");
  want[2] = at(30, "|" + std::string(19, ' ') + "|");
  want[3] = at(30, "L" + std::string(19, '=') + "J");
  want[6] = std::string(texts::kFromLine) + "IN.TXT";
  want[7] = std::string(texts::kToLine) + "OUT.TXT";
  want[8] = std::string(texts::kExplanation1);
  want[9] = std::string(texts::kExplanation2.substr(0, 38));
  want[10] = std::string(texts::kExplanation3);
  want[11] = std::string(texts::kExplanation4);
  want[13] = at(14, texts::kWarning);
  want[15] = at(33, "Finished!");
  want[17] = std::string(texts::kMakerCredit.substr(0, 43));
  want[18] = std::string(texts::kAddressCredit);
  want[19] = std::string(texts::kBoardCredit);
  want[21] = std::string(texts::kDonation1);
  want[22] = std::string(texts::kDonation2);
  want[23] = std::string(texts::kDonation3.substr(0, 49));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), want[r]) << "row " << r;
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  // One bell is the test's own and one comes from the finish screen; the warning rings none.
  EXPECT_EQ(sink.bytes(), "\a\a");
}

TEST_F(ScreensTest, BlankingRow24LeavesColumn80) {
  show_work();
  show_raw_line(screen, std::string(80, 'q'));
  blank_raw_line_row(screen);
  // 79 blanks leave the last q in column 80, and the line end carries it up to row 23.
  EXPECT_EQ(row(23), std::string(79, ' ') + "q");
  EXPECT_EQ(row(24), "");
}

TEST_F(ScreensTest, UsageScreen) {
  screen.clear();
  show_usage_screen(screen);
  std::vector<std::string> want(26);
  // Built in place: the same rows by + trip a false overflow warning of
  // the compiler's.
  auto framed = [](char edge, char fill, char other_edge) {
    std::string row(1, edge);
    row.append(71, fill);
    row.push_back(other_edge);
    return at(4, row);
  };
  want[4] = framed('F', '=', '7');
  for (int r = 5; r <= 18; ++r) want[r] = framed('|', ' ', '|');
  auto inside = [&](int r, std::string_view text) {
    std::string line = std::string(text) + std::string(80 - text.size(), ' ');
    // Indexes 3 and 75 are columns 4 and 76, where the frame is drawn over the text's blanks.
    line[3] = '|';
    line[75] = '|';
    want[r] = line.substr(0, 76);
  };
  inside(6, texts::kVersion);
  inside(8, texts::kUsage1);
  inside(9, texts::kUsage2);
  inside(10, texts::kUsage3);
  inside(11, texts::kUsage4);
  inside(12, texts::kUsage5);
  inside(13, texts::kUsage6);
  inside(15, texts::kUsageMaker);
  inside(16, texts::kUsageAddress);
  inside(17, texts::kUsageBoard);
  want[19] = at(4, "L" + std::string(71, '=') + "J");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), want[r]) << "row " << r;
  EXPECT_EQ(screen.row(), 19);
  // The bottom bar is the last thing drawn: 71 characters from column 5 end at 75, and the cursor
  // stands on the corner.
  EXPECT_EQ(screen.column(), 76);
}

TEST_F(ScreensTest, FrameEdgeCases) {
  screen.clear();
  // The width is 0 and there is no row between top and bottom, so only the four corners appear.
  draw_frame(screen, 10, 11, 2, 3);
  EXPECT_EQ(row(2), at(10, "F7"));
  EXPECT_EQ(row(3), at(10, "LJ"));
  screen.clear();
  try {
    draw_frame(screen, 10, 10, 2, 5);
    FAIL() << "a frame of no width draws no bar";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_EQ(row(3), at(10, "|"));
  // Both corners fall on column 10, and the right one is drawn second.
  EXPECT_EQ(row(5), at(10, "J"));
  try {
    draw_frame(screen, 1, 2, -32768, 3);
    FAIL() << "top - 1 does not fit 16 bits";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 5);  // the move to row -32768 fails first
  }
  try {
    draw_frame(screen, 2, 4, 1, -32768 + 0);
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

TEST_F(ScreensTest, SlotEchoStartsAtTheCursorAndScrolls) {
  screen.clear();
  screen.move_to(20, 1);
  ArgumentSlots slots;
  slots[1] = "IN.TXT";
  slots[2] = "OUT.TXT";
  show_slot_echo(screen, slots);
  // Nine line ends from row 20 move down four rows and then scroll five times, so the first slot
  // rises from row 20 to 15.
  EXPECT_EQ(row(15), "IN.TXT");
  EXPECT_EQ(row(16), "OUT.TXT");
  EXPECT_EQ(screen.row(), 24);
}

}  // namespace
}  // namespace glem2
