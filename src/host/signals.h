#pragma once

namespace glem2::host {

// SIGINT, SIGTERM and SIGHUP become break requests and SIGWINCH a redraw,
// all acted on at the next checkpoint; every other signal that ends the
// process puts the terminal back first, and a stop gives the terminal back
// until the continue takes it again. Signals ignored at the start stay
// ignored.
void install_signal_handlers();

// Ends the process by the signal's default action, so that its parent sees
// it ended by that signal.
[[noreturn]] void end_by_signal(int number);

}  // namespace glem2::host
