#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glem2::blackbox {

std::string binary_path();

// A fresh directory under the system's temporary directory, removed at the
// end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path cwd;
  std::map<std::string, std::string> env;
  std::string input;  // standard input; empty means /dev/null
  // Signals that the run starts with ignored, as under nohup.
  std::vector<int> ignored_signals;
  // The largest file the run may write, in bytes.
  std::optional<std::size_t> file_size_limit;
  // The largest address space of the run, in bytes.
  std::optional<std::size_t> address_space_limit;
};

inline RunOptions in_dir(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

// Runs glem2 with standard output and standard error captured (so in
// stream mode) and no controlling terminal.
RunResult run_glem2(const std::vector<std::string>& args, const RunOptions& options);

// glem2 running beside the test, in stream mode and without a controlling
// terminal, its standard output read as it comes.
class Glem2Process {
 public:
  Glem2Process(const std::vector<std::string>& args, const RunOptions& options);
  ~Glem2Process();
  // Waits until standard output has shown the text.
  bool wait_for_output(const std::string& text,
                       std::chrono::seconds limit = std::chrono::seconds(20));
  void signal(int number);
  int pid() const { return pid_; }
  // Reads the rest and waits for the end; a run that does not end within
  // the limit is killed (status 137).
  RunResult finish(std::chrono::seconds limit = std::chrono::seconds(20));

 private:
  bool read_some(int timeout_ms);

  int pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  RunResult result_;
  bool finished_ = false;
};

// glem2 started with its standard output and standard error on the given
// descriptors, which the test reads as it likes (or never); returns its
// process number.
int spawn_glem2(const std::vector<std::string>& args, const RunOptions& options, int out_fd,
                int err_fd);
// Waits for the end of a process that spawn_glem2 started; its status (128
// + signal for a signal), or nothing when the limit passes first.
std::optional<int> wait_for_status(int pid, std::chrono::seconds limit = std::chrono::seconds(20));

// The state letter of a process in /proc (R, S, T, Z, ...), '?' when gone.
char state_of(int pid);
// Looks until the condition holds; false when the limit passes first.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::seconds limit = std::chrono::seconds(20));

// Whether a tool the test needs is on the PATH.
bool have_tool(const std::string& tool);
// Whether the tests run under CI, where every test must run.
bool in_ci();

// A test that needs a tool skips with the reason when the tool is missing,
// or fails under CI=true.
#define REQUIRE_TOOL(tool)                                                    \
  do {                                                                        \
    if (!::glem2::blackbox::have_tool(tool)) {                                \
      if (::glem2::blackbox::in_ci()) FAIL() << (tool) << " is needed in CI"; \
      GTEST_SKIP() << (tool) << " is not installed";                          \
    }                                                                         \
  } while (false)

// glem2 in a tmux pane, of 80 by 25 cells unless told otherwise.
class TmuxPane {
 public:
  TmuxPane(const TempDir& dir, const std::string& command_line, int columns = 80, int rows = 25,
           const std::string& before = "");
  ~TmuxPane();

  // Waits until the program has ended; returns its exit status.
  std::optional<int> wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(20));
  // Waits until the screen shows the text somewhere.
  bool wait_for_text(const std::string& text,
                     std::chrono::seconds limit = std::chrono::seconds(20));
  // Waits until the rows on the screen satisfy the condition.
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& condition,
                  std::chrono::seconds limit = std::chrono::seconds(20));
  std::vector<std::string> rows();  // trailing blanks removed
  // The same, with the attributes of the cells as escape sequences.
  std::vector<std::string> rows_with_attributes();
  std::string row(int number);   // counted from 1
  std::pair<int, int> cursor();  // (row, column), counted from 1
  void send_keys(const std::vector<std::string>& keys);
  void resize(int columns, int rows);
  // Ends the pane's terminal, as closing its window does.
  void close();
  // The terminal's settings (stty -g) after the program ended.
  std::string stty_after();
  // The terminal's settings (stty -g) now, while the program runs.
  std::string stty_now();
  // The scroll region's first and last row, counted from 1.
  std::pair<int, int> scroll_region();
  // Writes the bytes to the pane's terminal, as another program would.
  void write_to_terminal(const std::string& bytes);

 private:
  std::string tmux(const std::string& arguments);
  std::string tty_path();
  static std::vector<std::string> capture_rows(const std::string& capture);

  std::string socket_;
  std::filesystem::path dir_;
};

// A FIFO held open by the test, so that a run reading it waits for the
// lines the test sends, and ends when the test closes it.
class LiveInput {
 public:
  explicit LiveInput(const TempDir& dir, const std::string& name = "in.fif");
  ~LiveInput() { close(); }
  void send(const std::string& bytes);
  void close();

 private:
  int fd_ = -1;
};

// glem2 in a pane converting a FIFO, with the work screen up.
struct LiveRun {
  LiveRun();
  TempDir dir;
  LiveInput input{dir};
  TmuxPane pane;
  // The process number of the run, which it writes to the file pid.
  int pid() const;
};

// The shell command that runs glem2 with these arguments.
std::string glem2_command(const std::vector<std::string>& args);
// The same, run in the foreground as a process that first writes its
// process number to the file pid, then becomes glem2.
std::string glem2_command_telling_pid(const std::vector<std::string>& args);
// The process number written to the file pid in the folder; waits for it.
int pid_in(const TempDir& dir);
// Waits until the process has read at least this many bytes, by its own
// count of the bytes its reads brought; false when it ended first.
bool wait_until_read(int pid, std::uint64_t bytes,
                     std::chrono::seconds limit = std::chrono::seconds(20));
// Waits until the process is stopped (by a stop signal); false when the
// limit passes first.
bool wait_until_stopped(int pid, std::chrono::seconds limit = std::chrono::seconds(20));
// Waits until the process's main thread waits on a lock, as the pause
// holds it, rather than for input; false when the limit passes first.
bool wait_until_held(int pid, std::chrono::seconds limit = std::chrono::seconds(20));

// Waits until the process holds the file open (open) or no longer does;
// false when the limit passes first.
bool wait_until_file_open(int pid, const std::filesystem::path& file, bool open,
                          std::chrono::seconds limit = std::chrono::seconds(20));

// Waits until the pipe or FIFO that the process has as descriptor fd holds
// as much as it can take, so that a write to it has to wait for its reader.
bool wait_until_pipe_full(int pid, int fd, std::chrono::seconds limit = std::chrono::seconds(20));
// The same for the FIFO that the process has open by that name.
bool wait_until_pipe_full(int pid, const std::filesystem::path& fifo,
                          std::chrono::seconds limit = std::chrono::seconds(20));
// Waits until the process has gone (reaped, or a zombie); false when the
// limit passes first.
bool wait_until_gone(int pid, std::chrono::seconds limit = std::chrono::seconds(20));

// Every row of a stream of CR LF lines.
std::string read_file(const std::filesystem::path& path);

}  // namespace glem2::blackbox
