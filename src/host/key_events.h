#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "host/keyboard.h"
#include "host/refresh_ticker.h"

namespace glem2::host {

// Keys with a meaning of their own on the terminal.
inline constexpr char kBreakKey = 0x03;    // Ctrl+C
inline constexpr char kPrinterKey = 0x10;  // Ctrl+P
inline constexpr char kPauseKey = 0x13;    // Ctrl+S
inline constexpr char kSuspendKey = 0x1a;  // Ctrl+Z

// A thread that takes the keys away from the terminal as they are pressed,
// turns the break, pause and printer-echo keys and the signals into
// requests, stops the job at the suspend key as the terminal would, keeps
// every other key for the program, and, when asked, notes the screen's
// refresh at the ticker's deadlines.
class KeyEvents : public Keyboard {
 public:
  KeyEvents();
  ~KeyEvents() override;

  // key_fd: the terminal to read keys from, or -1; refresh: tick the
  // screen refresh about 30 times a second. With neither, no thread is
  // needed: a signal's request wakes a wait by itself. False when the
  // thread cannot be started; the requests of signals still arrive then.
  bool start(int key_fd, bool refresh);
  void add_typed_ahead(std::string keys);

  // Readable while a request waits; a wait for input polls it beside the
  // input.
  int attention_fd() const { return attention_pipe_[0]; }
  // Takes the requests noted so far. The wake-ups are drained before the
  // requests are taken, so that a request that comes between the two still
  // wakes the next wait. between runs between the two steps (for tests).
  unsigned take_requests(void (*between)() = nullptr);

  // Runs before a wait for a key or for the end of a pause, so that what
  // the run has shown goes out first.
  void set_before_wait(std::function<void()> before_wait) { before_wait_ = std::move(before_wait); }

  // Blocks while the pause holds.
  void wait_while_paused();

  // Runs on the key thread as the last thing it does, so that a test can
  // see the thread end through the object rather than through the process.
  void set_on_thread_end(std::function<void()> on_end) { on_thread_end_ = std::move(on_end); }

  // Keys still typed ahead, handed back to the terminal at the end.
  std::string take_typed_ahead();

  bool present() const override { return has_keys_.load(); }
  std::optional<char> read_byte() override;
  void discard() override;

  // Async-signal-safe: notes a request from a signal handler.
  static void note_signal(unsigned request);
  // Async-signal-safe: notes a break and the signal behind it; the first
  // break's signal is the one the run ends by.
  static void note_break(int signal);
  // The signal of the first break, SIGINT for the break key; 0 before any.
  static int break_cause();
  // Readable for good once a break has been noted, so that a write that
  // waits for a stalled reader can give up; -1 before the first owner.
  static int break_fd();

 private:
  void loop();
  void take_key(char key);
  void terminal_gone();
  bool in_the_background() const;
  void raise(unsigned request);
  void drain_signals();

  int key_fd_ = -1;
  bool keys_held_ = false;  // stopped from the background, until the foreground
  std::atomic<bool> has_keys_{false};
  RefreshTicker ticker_{false};
  int attention_pipe_[2] = {-1, -1};
  int stop_pipe_[2] = {-1, -1};  // written once, to end the thread
  std::function<void()> before_wait_;
  std::function<void()> on_thread_end_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<char> typed_;
  bool paused_ = false;
};

}  // namespace glem2::host
