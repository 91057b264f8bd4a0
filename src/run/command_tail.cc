#include "run/command_tail.h"

#include "base/ascii.h"

namespace glem2 {
namespace {

constexpr int kWordLimit = 9;

bool is_separator(char c) {
  return c == ' ' || c == '\t';
}

std::string join_arguments(std::span<const char* const> arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i != 0) joined += ' ';
    joined += arguments[i];
  }
  return joined;
}

}  // namespace

std::string typed_command_tail(std::span<const char* const> arguments) {
  std::string joined = join_arguments(arguments);
  // An argument cannot hold a NUL, but a CR ends the tail as it always did.
  joined = joined.substr(0, joined.find('\r'));
  std::size_t first = joined.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : joined.substr(first);
}

std::string read_command_tail(std::span<const char* const> arguments) {
  std::string tail = typed_command_tail(arguments);
  for (char& c : tail) {
    c = ascii_upper(c);
  }
  return tail;
}

void split_command_tail(ArgumentSlots& slots, std::string_view tail) {
  int count = 0;
  bool inside_word = false;
  for (char c : tail) {
    if (is_separator(c)) {
      inside_word = false;
      continue;
    }
    if (!inside_word) {
      if (count == kWordLimit) return;
      ++count;
      inside_word = true;
    }
    slots[count] += c;
  }
}

}  // namespace glem2
