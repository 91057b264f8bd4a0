/*
 * Checks how arguments become numbered words: a table of command lines runs through one
 * parameterized test, which compares both spellings of every slot, and a separate test covers
 * length.
 */
#include "run/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace glem2 {
namespace {

struct WordsCase {
  std::vector<const char*> arguments;
  std::vector<std::string> words;  // as typed; the slots hold them upper-cased
};

class ReadCommandWords : public testing::TestWithParam<WordsCase> {};

TEST_P(ReadCommandWords, OneWordForEachArgument) {
  CommandWords words = read_command_words(GetParam().arguments);
  // Goes through all nine slots, so a word left in a slot past the expected ones fails too.
  for (int k = 1; k <= 9; ++k) {
    std::string want =
        k <= static_cast<int>(GetParam().words.size()) ? GetParam().words[k - 1] : "";
    EXPECT_EQ(words.typed[k], want) << "slot " << k;
    std::string upper = want;
    // Only a-z shifts ('a' 97 to 'A' 65); a byte such as \xe9 falls outside the range and must
    // come back unchanged.
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    EXPECT_EQ(words.slots[k], upper) << "slot " << k;
  }
}

// The edge cases: blank arguments take no slot, so "out" lands in slot 2; in " \r" nothing is left
// before the CR, yet it still ends the words and "c" is not read; of eleven words the last two are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandWords,
    testing::Values(WordsCase{{}, {}}, WordsCase{{" \t \t "}, {}},
                    WordsCase{{"in.txt"}, {"in.txt"}},
                    WordsCase{{"In.Txt", "oUT.tXT", "5"}, {"In.Txt", "oUT.tXT", "5"}},
                    WordsCase{{"notes backup.txt"}, {"notes backup.txt"}},
                    WordsCase{{"sample.txt", "my file"}, {"sample.txt", "my file"}},
                    WordsCase{{"in.txt ", " 3 "}, {"in.txt", "3"}},
                    WordsCase{{"\tin.txt\t", "", "  ", "out"}, {"in.txt", "out"}},
                    WordsCase{{"a,b", "/x=1", "a\fb"}, {"a,b", "/x=1", "a\fb"}},
                    WordsCase{{"caf\xe9"}, {"caf\xe9"}}, WordsCase{{"a\rb", "c"}, {"a"}},
                    WordsCase{{"a", " \r", "c"}, {"a"}},
                    WordsCase{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}));

// No fixed buffer size may cut a word.
TEST(ReadCommandWords, ALongWordStaysWhole) {
  std::string long_word(300, 'x');
  std::vector<const char*> arguments = {long_word.c_str()};
  EXPECT_EQ(read_command_words(arguments).slots[1].size(), 300u);
}

}  // namespace
}  // namespace glem2
