#pragma once

#include <cstdlib>

#include "host/byte_sink.h"
#include "host/keyboard.h"

namespace glem2 {

// What the end of a run needs from the process's surroundings.
class RunHost {
 public:
  virtual ~RunHost() = default;
  // Standard output and standard error as plain bytes.
  virtual host::ByteSink& out() = 0;
  virtual host::ByteSink& err() = 0;
  // Brings the display up to date and gives it back whole, so that plain
  // bytes written next stand at the cursor as on a teletype.
  virtual void release_display() = 0;
  virtual bool input_is_console() const = 0;
  virtual bool output_is_console() const = 0;
  virtual host::Keyboard* keyboard() = 0;
  // Whether the screen's raw lines, printed while nothing is echoed, touch
  // nothing but the screen, and nothing else looks at the screen but at a
  // request or through the run: so that they may be printed apart from the
  // run, which waits for them before either.
  virtual bool raw_lines_apart() const { return false; }
  // Puts back what the run took over and ends the process.
  [[noreturn]] void exit_process(int status) {
    leave(status, false);
    std::abort();
  }
  // The same after a break, which the caller must see as a failure: the
  // process ends by the signal that caused the break (SIGINT for the key).
  [[noreturn]] void exit_after_break() {
    leave(0, true);
    std::abort();
  }

 protected:
  virtual void leave(int status, bool broken) = 0;
};

}  // namespace glem2
