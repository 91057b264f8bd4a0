#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace glem2 {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

struct Position {
  int row = 1;
  int column = 1;
};

// The controlling terminal: its modes, taken over for the run and put back
// on every way out, and the questions asked of it at start.
class Terminal {
 public:
  // Opens the controlling terminal; false when the process has none.
  bool open_controlling();
  int fd() const { return fd_; }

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

}  // namespace glem2
