#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace glem2::host {
namespace {

constexpr int kReplyTimeoutMs = 3000;
constexpr int kLastReplyMs = 300;

// Read by the signal handlers, which may run on any thread: plain storage
// behind lock-free flags, each set after what it guards.
static_assert(std::atomic<int>::is_always_lock_free, "flags a signal handler may touch");
char g_sequence[128];
std::atomic<int> g_sequence_length{0};
std::atomic<int> g_modes_saved{0};
// Set while a stop has given the terminal back, until a continue in the
// foreground takes it again.
std::atomic<int> g_given_back{0};
termios g_saved_modes;
termios g_taken_modes;
int g_modes_fd = -1;
int g_sequence_fd = 1;

bool in_foreground_of(int fd) {
  return fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp();
}

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

bool Terminal::is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

bool Terminal::open_controlling() {
  fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd_ >= 0;
}

bool Terminal::in_foreground() const {
  return in_foreground_of(fd_);
}

bool Terminal::take_keys() {
  if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) return false;
  termios modes = saved_;
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &modes) != 0) return false;
  taken_ = true;
  g_saved_modes = saved_;
  g_taken_modes = modes;
  g_modes_fd = fd_;
  g_modes_saved = 1;
  return true;
}

void Terminal::restore() {
  if (!taken_) return;
  // From the background the terminal is the shell's, which has its modes.
  if (in_foreground()) ::tcsetattr(fd_, TCSANOW, &saved_);
  taken_ = false;
  g_modes_saved = 0;
}

// The cursor question is followed by the attributes question, which every
// terminal answers, after the cursor's answer if it gives one: so the wait
// ends as soon as the terminal has said all it will, however busy the
// machine, and the long wait is only for a terminal that answers nothing.
std::optional<Position> Terminal::query_cursor(int out_fd, std::string& typed_ahead) {
  if (fd_ < 0) return std::nullopt;
  static constexpr char kAsk[] = "\x1b[6n\x1b[c";
  if (::write(out_fd, kAsk, sizeof kAsk - 1) < 0) return std::nullopt;
  std::string bytes;
  long deadline = now_ms() + kReplyTimeoutMs;
  std::optional<Position> found;
  for (;;) {
    bool answered = take_attributes_reply(bytes);
    if (!found) found = parse_cursor_report(bytes);
    if (answered) break;
    // A terminal that answers the cursor but not the attributes.
    if (found) deadline = std::min(deadline, now_ms() + kLastReplyMs);
    long left = deadline - now_ms();
    if (left <= 0) break;
    pollfd in{fd_, POLLIN, 0};
    int ready = ::poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[64];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  typed_ahead += bytes;
  return found;
}

std::optional<TerminalSize> Terminal::size_of(int fd) {
  winsize size;
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

void set_emergency_sequence(const std::string& sequence) {
  std::size_t length = std::min(sequence.size(), sizeof g_sequence);
  g_sequence_length = 0;
  std::memcpy(g_sequence, sequence.data(), length);
  g_sequence_length = static_cast<int>(length);
}

void emergency_restore() {
  // What a stop gave back is the shell's now; touching it from the
  // background would only stop the process again.
  if (g_given_back) return;
  if (int length = g_sequence_length.load(); length > 0) {
    ssize_t ignored = ::write(g_sequence_fd, g_sequence, static_cast<std::size_t>(length));
    (void)ignored;
  }
  if (g_modes_saved) ::tcsetattr(g_modes_fd, TCSANOW, &g_saved_modes);
}

void give_back_terminal() {
  emergency_restore();
  g_given_back = 1;
}

bool take_terminal_again() {
  if (g_modes_saved) {
    if (!in_foreground_of(g_modes_fd)) return false;
    ::tcsetattr(g_modes_fd, TCSANOW, &g_taken_modes);
  }
  g_given_back = 0;
  return true;
}

}  // namespace glem2::host
