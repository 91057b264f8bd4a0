/*
 * Random texts and then every byte value at every place are run through the scans, and each answer
 * must equal that of a plain byte loop. The loop asks the same Test::byte as the scans do, so it
 * proves only that the two agree; the second test therefore pins Test::byte to rules written out
 * by hand. Where GLEM2_VECTOR_SCANS is defined, mask_of is compared as well.
 */
#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// The sixteen-byte paths are the ones the product runs where the processor
// has them; only the scalar build goes without.
#if defined(__SSE2__) && !defined(GLEM2_SCALAR_SCANS) && !defined(GLEM2_VECTOR_SCANS)
#error "the vector paths of the byte scans are missing"
#endif

namespace glem2 {
namespace {

// Bytes near every edge of the tests, in texts around the sixteen-byte
// steps of the scans, checked against a scan of one byte at a time.
std::string random_text(std::mt19937& random) {
  static const unsigned char kAlphabet[] = {0,  7,  9,  10, 11,  12,  13,  14,  26, 27,
                                            28, 31, 32, 33, 'a', 127, 128, 200, 255};
  // Lengths run from 0 to 69, so there are empty texts, texts shorter than one step, and some with
  // a tail after four whole steps.
  std::size_t length = random() % 70;
  std::string text(length, ' ');
  for (char& c : text) {
    // About one byte in three stays a space, which gives the NotSpace scans runs of spaces to
    // cross.
    if (random() % 3 != 0) c = static_cast<char>(kAlphabet[random() % sizeof kAlphabet]);
  }
  return text;
}

template <typename Test>
const char* first_one_by_one(const char* begin, const char* end) {
  while (begin != end && !Test::byte(static_cast<unsigned char>(*begin))) ++begin;
  // Without a match this is end, and the scans must answer the same.
  return begin;
}

template <typename Test>
void expect_same_first(const std::string& text, std::size_t from) {
  const char* end = text.data() + text.size();
  EXPECT_EQ(find_first<Test>(text.data(), end), first_one_by_one<Test>(text.data(), end));
  // from may equal the size, so the range searched may be empty.
  const char* begin = text.data() + from;
  EXPECT_EQ(find_first_within<Test>(text.data(), begin, end), first_one_by_one<Test>(begin, end));
#if defined(GLEM2_VECTOR_SCANS)
  // The mask has one bit for each byte, so a text over 64 bytes would not fit and the shift below
  // would be undefined.
  if (text.size() >= 16 && text.size() <= 64) {
    std::uint64_t mask = 0;
    // Bit i stands for text[i]: matches at 0 and 3 alone give the mask 9.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (Test::byte(static_cast<unsigned char>(text[i]))) mask |= std::uint64_t{1} << i;
    }
    EXPECT_EQ(mask_of<Test>(text.data(), text.size()), mask);
  }
#endif
}

TEST(ByteScanTest, AgreesWithAScanOfOneByteAtATime) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random_text(random);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The + 1 lets the start fall on the end itself and keeps an empty text from dividing by zero.
    std::size_t from = random() % (text.size() + 1);
    expect_same_first<LineSpecial>(text, from);
    expect_same_first<Control>(text, from);
    expect_same_first<StreamBreak>(text, from);
    expect_same_first<ScreenControl>(text, from);
    expect_same_first<TeletypeControl>(text, from);
    expect_same_first<NotSpace>(text, from);

    // One past the last byte that is not a space: begin + 2 for "ab  ", and begin for a text that
    // is empty or all spaces.
    const char* last = end;
    while (last != begin && last[-1] == ' ') --last;
    EXPECT_EQ(find_end_of_last<NotSpace>(begin, end), last);

    const char* stop = first_one_by_one<LineSpecial>(begin, end);
    LineScan scan = scan_line(begin, end);
    EXPECT_EQ(scan.stop, stop);
    // The range ends at stop, so the special byte found there does not count against plain: "ab\r"
    // is plain, "a\tb\r" is not.
    EXPECT_EQ(scan.plain, first_one_by_one<Control>(begin, stop) == stop);
  }
}

// Every byte value, at every place of a text around the sixteen-byte
// steps, against the rule of each scan as the screen and the line reader
// state it.
template <typename Test>
void expect_the_rule_for_every_byte(bool (*rule)(unsigned char), char filler) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int value = 0; value < 256; ++value) {
    auto c = static_cast<unsigned char>(value);
    EXPECT_EQ(Test::byte(c), rule(c)) << value;
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, filler);
      text[at] = static_cast<char>(c);
      // Half of at never lies past the changed byte, so the search from there still has it in
      // range.
      expect_same_first<Test>(text, at / 2);
    }
  }
}

TEST(ByteScanTest, EachScanFollowsItsRuleForEveryByteValue) {
  // The filler must not match the rule, or the scan would stop at it before reaching the byte
  // under test; hence a space here and 'a' for the others.
  expect_the_rule_for_every_byte<NotSpace>([](unsigned char c) { return c != ' '; }, ' ');
  expect_the_rule_for_every_byte<LineSpecial>(
      [](unsigned char c) { return c == 0 || c == 10 || c == 13 || c == 26; }, 'a');
  expect_the_rule_for_every_byte<Control>([](unsigned char c) { return c < 32; }, 'a');
  expect_the_rule_for_every_byte<Tab>([](unsigned char c) { return c == 9; }, 'a');
  expect_the_rule_for_every_byte<StreamBreak>(
      [](unsigned char c) { return c == 0 || c == 10 || c == 11 || c == 12 || c == 13; }, 'a');
  expect_the_rule_for_every_byte<ScreenControl>(
      [](unsigned char c) {
        return c == 7 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 28 || c == 29 ||
               c == 30 || c == 31;
      },
      'a');
  expect_the_rule_for_every_byte<TeletypeControl>(
      [](unsigned char c) { return c == 7 || c == 8 || c == 10 || c == 13; }, 'a');
}

}  // namespace
}  // namespace glem2
