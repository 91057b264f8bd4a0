/*
 * Feeds hand-written terminal input to the parsers and checks both the answers and the bytes left
 * over as keys.
 */
#include "host/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace glem2::host {
namespace {

TEST(CursorReport, IsTakenFromTheEndAndItsNumbersNeverOverflow) {
  std::string bytes = "ab\x1b[12;40R";
  EXPECT_EQ(parse_cursor_report(bytes).value_or(Position{}).column, 40);
  EXPECT_EQ(bytes, "ab") << "the report is taken away, the keys stay";
  std::string long_digits = "\x1b[" + std::string(40, '9') + ";" + std::string(40, '7') + "R";
  std::optional<Position> capped = parse_cursor_report(long_digits);
  ASSERT_TRUE(capped.has_value());
  EXPECT_EQ(capped->row, 99999);
  EXPECT_EQ(capped->column, 99999);
  // The third text is a whole report, refused because its row is below 1; the first two lack a
  // number, the last the ESC [.
  for (std::string unfinished : {"\x1b[12;", "\x1b[;4R", "\x1b[0;1R", "x"}) {
    EXPECT_FALSE(parse_cursor_report(unfinished).has_value()) << unfinished;
  }
}

TEST(CursorReport, LateReportsAreNoKeysWhereverTheyArrive) {
  std::string keys = "a\x1b[3;7Rb\x1b[x\x1b[?1;2c\x1b[12;80R\x1b[;1Rc\x1b[?6c";
  erase_cursor_reports(keys);
  EXPECT_EQ(keys, "ab\x1b[x\x1b[;1Rc");
}

TEST(CursorReport, TheAttributesReplyEndsTheAnswers) {
  std::string bytes = "k\x1b[40;1R\x1b[?1;2c";
  // This goes first: parse_cursor_report looks only at the last ESC [, which belongs to the
  // attributes reply until that is taken away.
  EXPECT_TRUE(take_attributes_reply(bytes));
  EXPECT_EQ(parse_cursor_report(bytes).value_or(Position{}).row, 40);
  EXPECT_EQ(bytes, "k");
  EXPECT_FALSE(take_attributes_reply(bytes));
}

}  // namespace
}  // namespace glem2::host
