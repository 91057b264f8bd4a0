#pragma once

namespace glem2::host {

// SIGINT, SIGTERM and SIGHUP become break requests and SIGWINCH a redraw,
// all acted on at the next checkpoint; a closed pipe and the file-size
// limit become errors of the write. Signals ignored at the start stay
// ignored.
void install_request_handlers();

// For a run that takes a terminal, before it does: every other signal that
// ends the process puts the terminal back first, and a stop gives the
// terminal back until the continue takes it again. A run without a
// terminal leaves them their default actions, which are the same there.
void install_terminal_handlers();

// Ends the process by the signal's default action, so that its parent sees
// it ended by that signal.
[[noreturn]] void end_by_signal(int number);

}  // namespace glem2::host
