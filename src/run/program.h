#pragma once

#include <string_view>

#include "run/run_state.h"

namespace glem2 {

// The whole run, from the arming of the error trap to the end of the
// process.
[[noreturn]] void run_program(RunContext& run, const CommandWords& words);

}  // namespace glem2
