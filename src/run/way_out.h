#pragma once

#include <string>

#include "host/byte_sink.h"
#include "host/terminal.h"

namespace glem2 {

// The end of the process, on every way out that runs the program's own
// code: the keys typed ahead go back to the terminal, its modes are put
// back, standard output and standard error go out, and a failure of
// standard output is told once. A process that ends by a signal's default
// action (signal not 0) has no status of its own.
[[noreturn]] void leave_process(int status, host::Terminal& terminal,
                                const std::string& typed_ahead, host::FdSink& out,
                                host::FdSink& err, int signal = 0);

}  // namespace glem2
