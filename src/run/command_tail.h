#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/argument_slots.h"

namespace glem2 {

struct RunSettings {
  std::string input_name;
  std::string output_name;
  float margin = 0.0f;
};

inline constexpr std::string_view kDefaultOutputName = "FILEOUT.TXT";

// The words of the command line, numbered 1 to 9.
struct CommandWords {
  ArgumentSlots slots;  // a-z upper-cased
  ArgumentSlots typed;  // as typed, so that a file the run creates takes that spelling
};

// One word for each argument, as the shell has split them already: its
// spaces and tabs at either end dropped, those inside kept as characters of
// the word, and no word for an argument of spaces and tabs alone. The first
// CR ends the words, as it ended the old command tail.
CommandWords read_command_words(std::span<const char* const> arguments);

}  // namespace glem2
