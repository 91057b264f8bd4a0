#pragma once

#include <chrono>

namespace glem2::host {

// A thread that hands work to another finds it waiting more often than
// not, and waking a sleeper costs the waker a system call and the sleeper's
// core a signal from another: on a virtual machine tens of microseconds,
// more than the wait itself. So a wait that the other side is about to end
// is spun for a little while before the thread sleeps; a side that sees no
// sleeper wakes none.
class BriefSpin {
 public:
  // The longest spin, unless the wait asks for another: about what a
  // wake-up costs.
  static constexpr std::chrono::microseconds kAtMost{20};

  // spins: false for waits that go to sleep at once. Where the process has
  // a single core to run on, nothing is spun for: the thread waited for
  // could not run meanwhile. at_most: how long a spin lasts.
  explicit BriefSpin(bool spins = true, std::chrono::microseconds at_most = kAtMost)
      : spins_(spins && pays()), at_most_(at_most) {}

  // Whether done() came true within the spin; done() is looked at once at
  // least.
  template <typename Done>
  bool until(Done&& done) const {
    if (done()) return true;
    if (!spins_) return false;
    const auto deadline = std::chrono::steady_clock::now() + at_most_;
    do {
      for (int i = 0; i < kPausesALook; ++i) pause();
      if (done()) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Whether the process may run on more than one core, looked at once.
  static bool pays();

 private:
  // The clock is read once for these many pauses.
  static constexpr int kPausesALook = 16;

  bool spins_;
  std::chrono::microseconds at_most_;

  // Tells the core that it spins, so that it spends less on the loop.
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
};

}  // namespace glem2::host
