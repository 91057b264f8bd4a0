#include "text/clean_line.h"

#include <gtest/gtest.h>

#include <string>

namespace glem2 {
namespace {

struct StripCase {
  std::string raw;
  std::string clean;
};

// The scans look at sixteen bytes at a time, so the cases put the first and
// last kept byte on both sides of the sixteen-byte steps.
TEST(CleanLineTest, OnlyLeadingAndTrailingSpacesGo) {
  const std::string sixteen(16, ' ');
  const StripCase cases[] = {
      {"", ""},
      {"   ", ""},
      {sixteen + sixteen + " ", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\tword\t", "\tword\t"},
      {" \t x \t ", "\t x \t"},
      {std::string(15, ' ') + "x", "x"},
      {sixteen + "x", "x"},
      {sixteen + " x" + sixteen, "x"},
      {"x" + std::string(15, ' '), "x"},
      {"x" + sixteen, "x"},
      {sixteen + "abcdefghijklmnopqrstuvwxyz" + std::string(17, ' '), "abcdefghijklmnopqrstuvwxyz"},
      {std::string("a\0b", 3) + sixteen, std::string("a\0b", 3)},
      {"\xff" + sixteen + "\x80", "\xff" + sixteen + "\x80"},
  };
  for (const StripCase& c : cases) {
    std::string_view clean = strip_trailing_spaces(strip_leading_spaces(c.raw));
    EXPECT_EQ(clean, c.clean) << '"' << c.raw << '"';
  }
}

TEST(CleanLineTest, TheViewStaysInsideTheRawLine) {
  std::string raw = std::string(20, ' ') + "middle" + std::string(20, ' ');
  std::string_view clean = strip_trailing_spaces(strip_leading_spaces(raw));
  EXPECT_EQ(clean.data(), raw.data() + 20);
  EXPECT_EQ(clean.size(), 6u);
}

}  // namespace
}  // namespace glem2
