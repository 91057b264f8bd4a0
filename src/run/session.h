#pragma once

namespace glem2 {

// Sets up the terminal, the keys, the screen and the files for one run,
// and runs it; never returns.
[[noreturn]] void run_session(int argc, const char* const* argv);

}  // namespace glem2
