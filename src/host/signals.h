#pragma once

namespace glem2 {

// SIGINT, SIGTERM and SIGHUP become break requests and SIGWINCH a redraw,
// all acted on at the next checkpoint; a crash puts the terminal back
// before the process dies.
void install_signal_handlers();

}  // namespace glem2
