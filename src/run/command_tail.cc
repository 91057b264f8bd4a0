/*
 * Numbers the arguments' trimmed words from 1 and stores each twice, as typed and upper-cased,
 * until a CR or the last argument.
 */
#include "run/command_tail.h"

#include "base/ascii.h"

namespace glem2 {
namespace {

constexpr int kWordLimit = 9;
constexpr std::string_view kSeparators = " \t";

std::string_view trimmed(std::string_view word) {
  std::size_t first = word.find_first_not_of(kSeparators);
  if (first == std::string_view::npos) return {};
  return word.substr(first, word.find_last_not_of(kSeparators) + 1 - first);
}

}  // namespace

CommandWords read_command_words(std::span<const char* const> arguments) {
  CommandWords words;
  int count = 0;
  for (const char* argument : arguments) {
    std::string_view text(argument);
    // Without a CR this is npos, and substr then takes the whole argument.
    std::size_t line_end = text.find('\r');
    std::string_view word = trimmed(text.substr(0, line_end));
    // An empty word uses up no number, so the next one moves up; words past the ninth are dropped.
    if (!word.empty() && count < kWordLimit) {
      ++count;
      words.typed[count] = word;
      for (char c : word) words.slots[count] += ascii_upper(c);
    }
    if (line_end != std::string_view::npos) break;
  }
  return words;
}

}  // namespace glem2
