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

// The program's arguments joined with single spaces, cut at the first CR or
// NUL, with leading spaces dropped and a-z upper-cased.
std::string read_command_tail(std::span<const char* const> arguments);

// The same tail with the letters as they were typed, so that a file the run
// creates can take the user's spelling.
std::string typed_command_tail(std::span<const char* const> arguments);

// Splits an already fetched tail into the slots, which must be empty.
void split_command_tail(ArgumentSlots& slots, std::string_view tail);

}  // namespace glem2
