#pragma once

#include <optional>
#include <span>
#include <string>

namespace glem2 {

// The answer to `glem2 --help` or `glem2 --version`, when that is the one
// and only word of the command line; any other command line is a run (a
// name like -H is a valid name).
std::optional<std::string> front_door_answer(std::span<const char* const> arguments);

}  // namespace glem2
