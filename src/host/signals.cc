#include "host/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/checkpoint.h"
#include "host/key_events.h"
#include "host/terminal.h"

namespace glem2::host {
namespace {

void on_break_signal(int number) {
  KeyEvents::note_break(number);
}
void on_resize_signal(int) {
  KeyEvents::note_signal(attention::kResize);
}

// Raises the signal on this thread with its default action, unblocked;
// the action it had goes to previous when one is given. Async-signal-safe.
void raise_by_default(int number, struct sigaction* previous = nullptr) {
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, previous);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  std::raise(number);
}

// Ends the process by the signal's own default action, so that its parent
// sees the status it expects, once the terminal is put back.
void on_deadly_signal(int number) {
  emergency_restore();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

// Counts the continues, so that a stop can tell whether it happened.
std::atomic<int> g_continues{0};

// Gives the terminal back, then stops as the signal's default would; runs
// on when continued. In an orphaned process group the system does not stop
// the process, and the terminal is taken again at once.
void on_stop_signal(int number) {
  int saved = errno;
  int continues = g_continues.load();
  give_back_terminal();
  struct sigaction mine;
  raise_by_default(number, &mine);
  sigaction(number, &mine, nullptr);
  if (g_continues == continues && take_terminal_again()) {
    KeyEvents::note_signal(attention::kResize);
  }
  errno = saved;
}

void on_continue_signal(int) {
  int saved = errno;
  g_continues.fetch_add(1);
  if (take_terminal_again()) KeyEvents::note_signal(attention::kResize);
  errno = saved;
}

bool ignored_at_start(int number) {
  struct sigaction found;
  return sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

void handle(int number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

// A signal that was ignored when the process started stays ignored, as
// nohup and a shell's background jobs ask.
void handle_unless_ignored(int number, void (*handler)(int), int flags) {
  if (!ignored_at_start(number)) handle(number, handler, flags);
}

// Every signal whose default ends the process, other than those that stand
// for a break.
constexpr int kDeadlySignals[] = {
    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGSEGV, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

}  // namespace

void end_by_signal(int number) {
  raise_by_default(number);
  // A signal whose default does not end the process still ends it.
  ::_exit(128 + number);
}

void install_request_handlers() {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    handle_unless_ignored(number, on_break_signal, SA_RESTART);
  }
  handle_unless_ignored(SIGWINCH, on_resize_signal, SA_RESTART);
  // A closed pipe and the file-size limit are errors of the write.
  handle(SIGPIPE, SIG_IGN, 0);
  handle(SIGXFSZ, SIG_IGN, 0);
}

void install_terminal_handlers() {
  for (int number : kDeadlySignals) {
    handle_unless_ignored(number, on_deadly_signal, SA_RESETHAND | SA_NODEFER);
  }
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    handle_unless_ignored(number, on_deadly_signal, SA_RESETHAND | SA_NODEFER);
  }
  for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    handle_unless_ignored(number, on_stop_signal, SA_RESTART);
  }
  handle(SIGCONT, on_continue_signal, SA_RESTART);
}

}  // namespace glem2::host
