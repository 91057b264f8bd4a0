/*
 * Checks message_text on listed numbers and on unlisted ones.
 */
#include "run/messages.h"

#include <gtest/gtest.h>

namespace glem2 {
namespace {

TEST(MessageText, NumbersWithAndWithoutAMessage) {
  EXPECT_EQ(message_text(5), "Illegal function call");
  EXPECT_EQ(message_text(62), "Input past end of file");
  EXPECT_EQ(message_text(69), "Communication-buffer overflow");
  EXPECT_EQ(message_text(75), "Path/File access error");
  // 1 lies below the first entry, 8 and 12 in gaps, 77 and 255 past the last.
  for (int number : {1, 8, 12, 77, 255}) EXPECT_EQ(message_text(number), "Unprintable error");
}

}  // namespace
}  // namespace glem2
