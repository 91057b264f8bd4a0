/*
 * Checks the edges: a zero count gives an empty text, 0x1CD repeats as 0xCD, and char_text refuses
 * codes just outside 0 to 255.
 */
#include "screen/text_functions.h"

#include <gtest/gtest.h>

#include "support/run_error_testing.h"

namespace glem2 {
namespace {

TEST(TextFunctions, BuildRepeatedTexts) {
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(repeat_char(0, 205), "");
  EXPECT_EQ(repeat_char(3, 0x1CD), "\xCD\xCD\xCD");
  EXPECT_EQ(char_text(255), "\xFF");
  EXPECT_THROW(char_text(256), RunError);
  EXPECT_THROW(char_text(-1), RunError);
  EXPECT_THROW(spaces(-1), RunError);
}

}  // namespace
}  // namespace glem2
