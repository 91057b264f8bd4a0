#include "run/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/param_names.h"

namespace glem2 {
namespace {

std::string tail_of(std::vector<const char*> arguments) {
  return read_command_tail(arguments);
}

ArgumentSlots split(std::string_view tail) {
  ArgumentSlots slots;
  split_command_tail(slots, tail);
  return slots;
}

TEST(ReadCommandTail, JoinsUpperCasesAndDropsLeadingSpaces) {
  EXPECT_EQ(tail_of({}), "");
  EXPECT_EQ(tail_of({"in.txt", "out.txt", "5"}), "IN.TXT OUT.TXT 5");
  EXPECT_EQ(tail_of({"  in.txt"}), "IN.TXT");
  EXPECT_EQ(tail_of({"\tin.txt "}), "\tIN.TXT ");
  EXPECT_EQ(tail_of({"In.Txt", "oUT.tXT"}), "IN.TXT OUT.TXT");
  EXPECT_EQ(tail_of({"caf\xe9"}), "CAF\xe9");
  EXPECT_EQ(tail_of({"a\rb", "c"}), "A");
  std::string long_word(300, 'x');
  EXPECT_EQ(tail_of({long_word.c_str()}).size(), 300u);
}

struct SplitCase {
  std::string tail;
  std::vector<std::string> words;
};

class SplitCommandTail : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandTail, FillsSlotsInOrder) {
  ArgumentSlots slots = split(GetParam().tail);
  for (int k = 1; k <= 9; ++k) {
    std::string want =
        k <= static_cast<int>(GetParam().words.size()) ? GetParam().words[k - 1] : "";
    EXPECT_EQ(slots[k], want) << "slot " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tails, SplitCommandTail,
    testing::Values(SplitCase{"", {}}, SplitCase{" \t \t ", {}}, SplitCase{"IN.TXT", {"IN.TXT"}},
                    SplitCase{"IN.TXT\tOUT.TXT   5", {"IN.TXT", "OUT.TXT", "5"}},
                    SplitCase{"A,B", {"A,B"}}, SplitCase{"\"MY FILE\"", {"\"MY", "FILE\""}},
                    SplitCase{"/X=1", {"/X=1"}}, SplitCase{"A\fB C", {"A\fB", "C"}},
                    SplitCase{"1 2 3 4 5 6 7 8 9 10 11 12",
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
                    SplitCase{"\tA  ", {"A"}}),
    [](const testing::TestParamInfo<SplitCase>& info) {
      return readable_name(info.index, info.param.tail);
    });

}  // namespace
}  // namespace glem2
