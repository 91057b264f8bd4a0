#include "host/key_events.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

#include "base/checkpoint.h"
#include "host/cursor_report.h"
#include "host/thread_signals.h"

namespace glem2::host {
namespace {

// Signal handlers write here; the key thread turns what arrives into
// requests.
int g_signal_pipe[2] = {-1, -1};
// Written once a break is noted and never drained.
int g_break_pipe[2] = {-1, -1};
// The wake-up of the run's waits, which a signal handler pokes itself, so
// that a signal's request wakes a wait also without the key thread.
std::atomic<int> g_attention_wake{-1};
// The signal of the first break.
std::atomic<int> g_break_cause{0};

void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
}

void poke(int fd) {
  if (fd < 0) return;
  char byte = 1;
  ssize_t ignored = ::write(fd, &byte, 1);
  (void)ignored;
}

// Async-signal-safe: keeps the first break's signal, and makes the break
// pipe readable for good.
void mark_break(int signal) {
  int none = 0;
  g_break_cause.compare_exchange_strong(none, signal);
  int saved = errno;
  poke(g_break_pipe[1]);
  errno = saved;
}

void drain(int fd) {
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

KeyEvents::KeyEvents() {
  make_pipe(attention_pipe_);
  make_pipe(stop_pipe_);
  if (g_signal_pipe[0] < 0) make_pipe(g_signal_pipe);
  if (g_break_pipe[0] < 0) make_pipe(g_break_pipe);
  g_attention_wake.store(attention_pipe_[1]);
}

KeyEvents::~KeyEvents() {
  if (thread_.joinable()) {
    poke(stop_pipe_[1]);
    thread_.join();
  }
  int expected = attention_pipe_[1];
  g_attention_wake.compare_exchange_strong(expected, -1);
  for (int fd : {attention_pipe_[0], attention_pipe_[1], stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void KeyEvents::note_break(int signal) {
  mark_break(signal);
  note_signal(attention::kBreak);
}

int KeyEvents::break_fd() {
  return g_break_pipe[0];
}

int KeyEvents::break_cause() {
  return g_break_cause.load();
}

void KeyEvents::note_signal(unsigned request) {
  g_attention.fetch_or(request, std::memory_order_relaxed);
  int saved = errno;
  char byte = static_cast<char>(request);
  ssize_t ignored = ::write(g_signal_pipe[1], &byte, 1);
  (void)ignored;
  poke(g_attention_wake.load());
  errno = saved;
}

bool KeyEvents::start(int key_fd, bool refresh) {
  key_fd_ = key_fd;
  ticker_ = RefreshTicker(refresh);
  if (key_fd < 0 && !refresh) return true;
  // Without its stop pipe the thread could never be told to end.
  if (stop_pipe_[0] < 0 || attention_pipe_[0] < 0) {
    key_fd_ = -1;
    return false;
  }
  try {
    thread_ = std::thread([this] {
      loop();
      if (on_thread_end_) on_thread_end_();
    });
  } catch (const std::system_error&) {
    key_fd_ = -1;
    return false;
  }
  has_keys_ = key_fd >= 0;
  return true;
}

void KeyEvents::add_typed_ahead(std::string keys) {
  erase_cursor_reports(keys);
  std::lock_guard<std::mutex> lock(mutex_);
  for (char key : keys) typed_.push_back(key);
}

void KeyEvents::raise(unsigned request) {
  g_attention.fetch_or(request, std::memory_order_relaxed);
  poke(attention_pipe_[1]);
  // Taking the lock orders the request before a reader's check of it.
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

unsigned KeyEvents::take_requests(void (*between)()) {
  drain(attention_pipe_[0]);
  if (between != nullptr) between();
  return g_attention.exchange(0, std::memory_order_relaxed);
}

void KeyEvents::take_key(char key) {
  if (key == kSuspendKey) {
    // The keys are taken raw, so the terminal no longer stops the job: the
    // key does, for the whole process group, as the terminal's would.
    ::kill(0, SIGTSTP);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (paused_) {
    // While the pause holds, the pause key is ignored and any other key,
    // the break key included, ends it and is taken away.
    if (key != kPauseKey) {
      paused_ = false;
      lock.unlock();
      changed_.notify_all();
    }
    return;
  }
  switch (key) {
    case kBreakKey:
      lock.unlock();
      mark_break(SIGINT);
      raise(attention::kBreak);
      return;
    case kPauseKey:
      paused_ = true;
      lock.unlock();
      raise(attention::kPause);
      return;
    case kPrinterKey:
      lock.unlock();
      raise(attention::kPrinterToggle);
      return;
    default:
      typed_.push_back(key);
      lock.unlock();
      changed_.notify_all();
  }
}

void KeyEvents::drain_signals() {
  char requests[64];
  ssize_t n;
  unsigned seen = 0;
  while ((n = ::read(g_signal_pipe[0], requests, sizeof requests)) > 0) {
    for (ssize_t i = 0; i < n; ++i) seen |= static_cast<unsigned char>(requests[i]);
  }
  if (seen & attention::kBreak) {
    // A break request from outside also ends a pause.
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  if (seen != 0) raise(seen);
}

void KeyEvents::loop() {
  // The signals' handlers run on the run's own thread, never beside its
  // work on the sequences they write.
  host::block_outside_signals();
  for (;;) {
    pollfd fds[3] = {
        {stop_pipe_[0], POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}, {key_fd_, POLLIN, 0}};
    int count = key_fd_ >= 0 && !keys_held_ ? 3 : 2;
    int ready = ::poll(fds, static_cast<nfds_t>(count), ticker_.timeout_ms());
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && fds[0].revents != 0) return;
    if (ticker_.take_tick()) raise(attention::kRefresh);
    if (ready <= 0) continue;
    if (fds[1].revents != 0) {
      drain_signals();
      if (keys_held_ && !in_the_background()) keys_held_ = false;
    }
    if (count == 3 && fds[2].revents != 0) {
      char chunk[64];
      ssize_t n = ::read(key_fd_, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0 && in_the_background()) {
        // Sent on in the background after a stop, the job may not read the
        // keys, which are the shell's: it stops, as a terminal stops any
        // job that reads it from there, once, and reads no more keys until
        // a continue finds it in the foreground.
        keys_held_ = true;
        ::kill(0, SIGTTIN);
        continue;
      }
      if (n <= 0) {
        terminal_gone();
        continue;
      }
      std::string keys(chunk, static_cast<std::size_t>(n));
      erase_cursor_reports(keys);
      for (char key : keys) take_key(key);
    }
  }
}

bool KeyEvents::in_the_background() const {
  pid_t foreground = ::tcgetpgrp(key_fd_);
  return foreground > 0 && foreground != ::getpgrp();
}

// A terminal that failed or gave nothing has gone away (a closed window, a
// dropped connection): the run ends as by the hang-up it is, and nothing
// waits for a key from it any more.
void KeyEvents::terminal_gone() {
  key_fd_ = -1;
  has_keys_.store(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  mark_break(SIGHUP);
  raise(attention::kBreak);
}

void KeyEvents::wait_while_paused() {
  if (before_wait_) before_wait_();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !paused_; });
}

std::string KeyEvents::take_typed_ahead() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string keys(typed_.begin(), typed_.end());
  typed_.clear();
  return keys;
}

std::optional<char> KeyEvents::read_byte() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (typed_.empty() && before_wait_) {
    lock.unlock();
    before_wait_();
    lock.lock();
  }
  changed_.wait(lock, [this] {
    return !typed_.empty() || g_attention.load(std::memory_order_relaxed) != 0 || !has_keys_;
  });
  if (typed_.empty()) return std::nullopt;
  char key = typed_.front();
  typed_.pop_front();
  return key;
}

void KeyEvents::discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  typed_.clear();
}

}  // namespace glem2::host
