#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "host/cursor_report.h"

namespace glem2::host {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// The controlling terminal: its modes, taken over for the run and put back
// on every way out, and the questions asked of it at start.
class Terminal {
 public:
  // Opens the controlling terminal; false when the process has none.
  bool open_controlling();
  int fd() const { return fd_; }
  // Whether the process is in the terminal's foreground: a job in the
  // background leaves the terminal alone.
  bool in_foreground() const;

  // Switches off the driver's signal keys, flow control, echo and line
  // editing, so that every key reaches the program as it is pressed.
  bool take_keys();
  // Puts the modes back as they were found.
  void restore();

  // Asks the terminal on fd for its cursor (a cursor-position report);
  // keys that arrive meanwhile are kept in typed_ahead.
  std::optional<Position> query_cursor(int out_fd, std::string& typed_ahead);

  static std::optional<TerminalSize> size_of(int fd);
  static bool is_terminal(int fd);

 private:
  int fd_ = -1;
  bool taken_ = false;
  termios saved_{};
};

// What must go to the terminal if the process dies: the escape sequences
// that give back the scroll region and the cursor. Set by the renderer,
// read by the crash handler.
void set_emergency_sequence(const std::string& sequence);
// Async-signal-safe: writes the sequence and puts the modes back.
void emergency_restore();
// Async-signal-safe, for a stop: puts the terminal back as emergency_restore
// does and keeps it given back until take_terminal_again.
void give_back_terminal();
// Async-signal-safe, for a continue: takes the modes again when the process
// is in the foreground; true when the display is the run's again and must
// be drawn anew.
bool take_terminal_again();

}  // namespace glem2::host
