#pragma once

#include <pthread.h>
#include <signal.h>

namespace glem2::host {

// Breaks, hang-ups and resizes go to the threads that act on them; a thread
// that only moves blocks takes none of them.
inline void block_outside_signals() {
  sigset_t outside;
  sigfillset(&outside);
  for (int sync : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&outside, sync);
  }
  pthread_sigmask(SIG_BLOCK, &outside, nullptr);
}

}  // namespace glem2::host
