#include "run/way_out.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace glem2 {
namespace {

// A standard output that failed did not end the run; the caller hears of it
// once, at the end. A reader that went away is no failure to tell.
void tell_output_failure(const host::FdSink& out, host::FdSink& err) {
  int error = out.first_error();
  if (error == 0 || error == EPIPE) return;
  err.write("glem2: standard output: ");
  err.write(std::strerror(error));
  err.write("\n");
}

}  // namespace

void leave_process(int status, host::Terminal& terminal, const std::string& typed_ahead,
                   host::FdSink& out, host::FdSink& err, int signal) {
  if (terminal.fd() >= 0 && terminal.in_foreground()) {
    // Keys typed ahead go back to the terminal's input, where it allows it.
    for (char key : typed_ahead) ::ioctl(terminal.fd(), TIOCSTI, &key);
  }
  terminal.restore();
  out.flush();
  tell_output_failure(out, err);
  err.flush();
  if (signal != 0) host::end_by_signal(signal);
  ::_exit(status);
}

}  // namespace glem2
