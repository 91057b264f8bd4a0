#include "host/signals.h"

#include <csignal>
#include <cstring>

#include "host/key_events.h"
#include "host/terminal.h"
#include "run/checkpoint.h"

namespace glem2 {
namespace {

void on_break_signal(int) {
  KeyEvents::note_signal(attention::kBreak);
}
void on_resize_signal(int) {
  KeyEvents::note_signal(attention::kResize);
}

void on_crash_signal(int number) {
  emergency_restore();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

void handle(int number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) handle(number, on_break_signal, SA_RESTART);
  handle(SIGWINCH, on_resize_signal, SA_RESTART);
  handle(SIGPIPE, SIG_IGN, 0);
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    handle(number, on_crash_signal, SA_RESETHAND | SA_NODEFER);
  }
}

}  // namespace glem2
