#pragma once

#include <string_view>

#include "run/run_state.h"

namespace glem2 {

// The whole run, from the arming of the error trap to the end of the
// process.
// typed_tail is the same tail with its letters as typed.
[[noreturn]] void run_program(RunContext& run, std::string_view command_tail,
                              std::string_view typed_tail = {});

}  // namespace glem2
