/*
 * Starts glem2 for the black-box tests, on pipes or in a tmux pane, and watches it from outside
 * through its output, the files it leaves and /proc. On pipes, launch_of prepares words and
 * environment before the fork and exec_glem2 turns the child into the program; run_glem2 waits for
 * the end, while Glem2Process lets a test follow the child until finish or the destructor reaps
 * it. A TmuxPane has a tmux server of its own and learns the exit status from a file that its
 * script writes. The wait helpers look repeatedly until a condition holds or their time is up.
 */
#include "blackbox/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace glem2::blackbox {
namespace fs = std::filesystem;

namespace {

// Within single quotes the shell takes every character as it is, but a single quote ends them. So
// each one closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string shell_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> chunk;
  std::size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
  ::pclose(pipe);
  return output;
}

void drain_into(int fd, std::string& into) {
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) into.append(chunk, static_cast<std::size_t>(n));
}

}  // namespace

std::string binary_path() {
  if (const char* other = std::getenv("GLEM2_TEST_BINARY")) return other;
  return GLEM2_BINARY;
}

namespace {

fs::path made_folder(const fs::path& pattern) {
  std::string name = pattern.string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp " + name);
  return name;
}

// The test process's own folder in the temporary directory, made once and
// removed with everything in it when the process ends. Its name and those
// of the folders in it have the 8.3 form, so that absolute names can reach
// the files too.
struct ProcessFolder {
  ProcessFolder() : path(made_folder(fs::temp_directory_path() / "gXXXXXX")) {}
  ~ProcessFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

const fs::path& process_folder() {
  // Made at the first call and removed by the destructor at a normal exit. A forked child leaves
  // by exec or _exit, which run no destructors, so it cannot take the folder away from the parent.
  static ProcessFolder folder;
  return folder.path;
}

}  // namespace

TempDir::TempDir() : path_(made_folder(process_folder() / "tXXXXXX")) {}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  fs::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary);
  out << content;
}

std::string TempDir::read(const std::string& name) const {
  return read_file(path_ / name);
}

bool TempDir::exists(const std::string& name) const {
  return fs::exists(path_ / name);
}

// A missing file reads as an empty string. wait_for_exit and state_of count on this, since they
// look at files that may not be there.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

namespace {

// What the child needs, made before the fork: between the fork and the
// exec of a process that has other threads, only calls that take no lock
// may be made (an allocation may wait forever for a lock that a thread of
// the parent held at the fork).
struct Launch {
  std::vector<std::string> words;
  std::vector<std::string> environment;
  // argv and envp point into the strings of the two vectors above. Moving a Launch keeps those
  // strings in place, but a copy would point into the original.
  std::vector<char*> argv;
  std::vector<char*> envp;
  const RunOptions* options;
};

Launch launch_of(const std::vector<std::string>& args, const RunOptions& options) {
  Launch launch;
  launch.options = &options;
  launch.words = {binary_path()};
  launch.words.insert(launch.words.end(), args.begin(), args.end());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string name(text.substr(0, text.find('=')));
    // An entry that the options set anew is left out here and added below, so that its name does
    // not stand in the environment twice.
    if (options.env.count(name) == 0) launch.environment.emplace_back(text);
  }
  for (const auto& [name, value] : options.env) launch.environment.push_back(name + "=" + value);
  // Pointers are taken only now that both vectors have their final size, as growth could move the
  // strings and leave the pointers behind.
  for (std::string& word : launch.words) launch.argv.push_back(word.data());
  launch.argv.push_back(nullptr);
  for (std::string& entry : launch.environment) launch.envp.push_back(entry.data());
  launch.envp.push_back(nullptr);
  return launch;
}

// In the child: the streams, the folder, the limits and the environment of
// the run, then glem2 itself.
[[noreturn]] void exec_glem2(const Launch& launch, int in_fd, int out_fd, int err_fd) {
  const RunOptions& options = *launch.options;
  ::setsid();  // no controlling terminal, as under CI
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (in_fd < 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
  } else {
    ::dup2(in_fd, 0);
  }
  // Must come after the dup2 calls, since it also closes the pipe ends they copied from.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  // The run starts as from a shell: every signal at its default and none
  // blocked, but for those asked to be ignored.
  for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
  for (int number : options.ignored_signals) ::signal(number, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.file_size_limit) {
    // Soft and hard limit are the same, so an unprivileged process cannot raise it again. Writing
    // past it brings SIGXFSZ, or the error EFBIG where that signal is ignored.
    rlimit limit{*options.file_size_limit, *options.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.address_space_limit) {
    rlimit limit{*options.address_space_limit, *options.address_space_limit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  ::execve(launch.argv[0], launch.argv.data(), launch.envp.data());
  ::_exit(127);
}

// Gives one number for both ways to end: an exit with 53 stays 53, and an end by SIGKILL (9)
// becomes 137, as a shell would report it.
int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

// Returns without waiting. The descriptors stay with the caller, who must also reap the child, for
// instance with wait_for_status; options.input is not used, as standard input is /dev/null.
int spawn_glem2(const std::vector<std::string>& args, const RunOptions& options, int out_fd,
                int err_fd) {
  Launch launch = launch_of(args, options);
  int pid = ::fork();
  if (pid == 0) exec_glem2(launch, -1, out_fd, err_fd);
  return pid;
}

Glem2Process::Glem2Process(const std::vector<std::string>& args, const RunOptions& options) {
  int out_pipe[2], err_pipe[2];
  // With close-on-exec, another child started meanwhile does not keep these pipes open past its
  // exec, which would hold back the end of file. The copies that dup2 makes for glem2 itself do
  // not have the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  Launch launch = launch_of(args, options);
  pid_ = ::fork();
  if (pid_ == 0) exec_glem2(launch, -1, out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

// A test that leaves early must not leave glem2 running: the kill closes its streams, so finish
// comes to an end and reaps it.
Glem2Process::~Glem2Process() {
  if (!finished_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

// Reads what standard output and standard error have; false once both
// have ended.
bool Glem2Process::read_some(int timeout_ms) {
  // poll passes over a negative descriptor and leaves its revents at 0, so a stream that has ended
  // can stay in the array.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (out_ < 0 && err_ < 0) return false;
  if (::poll(fds, 2, timeout_ms) <= 0) return true;
  std::string* into[2] = {&result_.out, &result_.err};
  int* ends[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    char chunk[65536];
    ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) {
      into[i]->append(chunk, static_cast<std::size_t>(n));
    } else {
      ::close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return true;
}

bool Glem2Process::wait_for_output(const std::string& text, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Looks through all output so far, so text that came before the call counts at once. Once both
  // streams have ended it gives up without waiting for the limit.
  while (result_.out.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline || !read_some(20)) return false;
  }
  return true;
}

void Glem2Process::signal(int number) {
  ::kill(pid_, number);
}

RunResult Glem2Process::finish(std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  while (read_some(20)) {
    if (!killed && std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      killed = true;
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  result_.status = status_of(status);
  finished_ = true;
  return result_;
}

// Waits without a limit. Three threads serve the three streams at once, since glem2 could block on
// a full pipe if one stream were left unread while the test waited on another.
RunResult run_glem2(const std::vector<std::string>& args, const RunOptions& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  Launch launch = launch_of(args, options);
  pid_t child = ::fork();
  if (child == 0) {
    exec_glem2(launch, options.input.empty() ? -1 : in_pipe[0], out_pipe[1], err_pipe[1]);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::close(in_pipe[0]);
  std::thread feeder([&] {
    // A run that ends before it has read all its standard input (at a
    // Ctrl-Z, or an error) leaves the feeder a pipe without a reader: the
    // write fails, and the signal stays blocked in this thread and goes
    // with it instead of ending the test.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
    std::size_t done = 0;
    while (done < options.input.size()) {
      ssize_t n = ::write(in_pipe[1], options.input.data() + done, options.input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in_pipe[1]);
  });
  RunResult result;
  std::thread err_reader([&] { drain_into(err_pipe[0], result.err); });
  drain_into(out_pipe[0], result.out);
  err_reader.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child's end closes the last read end of the input pipe, so a feeder still blocked in write
  // gets an error and can be joined.
  feeder.join();
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  result.status = status_of(status);
  return result;
}

// Opening a FIFO for both reading and writing does not wait on Linux for another process. As this
// descriptor is also a writer, the reader sees no end of file until close is called.
LiveInput::LiveInput(const TempDir& dir, const std::string& name) {
  std::string path = (dir / name).string();
  ::mkfifo(path.c_str(), 0600);
  // Not inherited by tmux, or the input would never reach its end.
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

void LiveInput::send(const std::string& bytes) {
  ssize_t ignored = ::write(fd_, bytes.data(), bytes.size());
  (void)ignored;
}

void LiveInput::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int LiveRun::pid() const {
  return pid_in(dir);
}

LiveRun::LiveRun() : pane(dir, glem2_command_telling_pid({"in.fif", "out.txt"})) {
  if (!pane.wait_for_text("Glemming")) ADD_FAILURE() << "the work screen never came";
}

std::string glem2_command(const std::vector<std::string>& args) {
  std::string command = quote(binary_path());
  for (const std::string& arg : args) {
    command += ' ';
    command += quote(arg);
  }
  return command;
}

bool have_tool(const std::string& tool) {
  return std::system(("command -v " + quote(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

std::string glem2_command_telling_pid(const std::vector<std::string>& args) {
  // The shell writes its own number and then exec puts glem2 in its place under that same number.
  // The mv makes the file appear complete, so pid_in cannot read half a number.
  return "sh -c " + quote("echo $$ > pid.tmp && mv pid.tmp pid && exec " + glem2_command(args));
}

int pid_in(const TempDir& dir) {
  for (int look = 0; look < 1000 && !dir.exists("pid"); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::stoi(dir.read("pid"));
}

namespace {

// The process's own count of the bytes that its reads brought.
std::optional<std::uint64_t> bytes_read_by(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// The state letter of /proc/<pid>/stat: R, S, T and so on.
}  // namespace

char state_of(int pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or parentheses, so the last
  // one counts: in "41 (glem2) S 1" the letter is two places after it.
  std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<int> wait_for_status(int pid, std::chrono::seconds limit) {
  int status = 0;
  int ended = 0;
  // With WNOHANG waitpid gives 0 while the child runs, its number once it has ended and -1 if it
  // is not a child of this process. Success reaps it, so a second call gives nullopt.
  bool in_time = wait_for(
      [&] { return (ended = ::waitpid(pid, &status, WNOHANG)) == pid || ended < 0; }, limit);
  if (!in_time || ended != pid) return std::nullopt;
  return status_of(status);
}

bool wait_until_read(int pid, std::uint64_t bytes, std::chrono::seconds limit) {
  // An unreadable count is taken as enough, which ends the wait at once when the process is gone;
  // the second look then turns that into false.
  return wait_for([&] { return bytes_read_by(pid).value_or(bytes) >= bytes; }, limit) &&
         bytes_read_by(pid).has_value();
}

bool wait_until_stopped(int pid, std::chrono::seconds limit) {
  return wait_for([&] { return state_of(pid) == 'T'; }, limit);
}

bool wait_until_held(int pid, std::chrono::seconds limit) {
  std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  return wait_for([&] { return read_file(wchan).find("futex") != std::string::npos; }, limit);
}

// The descriptor of the process that names the file, or -1.
int descriptor_of(int pid, const fs::path& file) {
  // The links in the fd folder show resolved paths, so the wanted one must be resolved too.
  // canonical throws if the file does not exist.
  fs::path wanted = fs::canonical(file);
  fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    if (fs::read_symlink(entry.path(), error) == wanted) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

bool wait_until_file_open(int pid, const fs::path& file, bool open, std::chrono::seconds limit) {
  // With open false this waits for the file to be closed, and a process that is gone counts as
  // having closed it.
  return wait_for([&] { return (descriptor_of(pid, file) >= 0) == open; }, limit);
}

bool wait_until_pipe_full(int pid, const fs::path& fifo, std::chrono::seconds limit) {
  int fd = -1;
  if (!wait_for([&] { return (fd = descriptor_of(pid, fifo)) >= 0; }, limit)) return false;
  return wait_until_pipe_full(pid, fd, limit);
}

bool wait_until_pipe_full(int pid, int fd, std::chrono::seconds limit) {
  // Another opening of the same pipe, to look at it from this side; made
  // anew each time, since the descriptor may not be the pipe yet.
  std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  return wait_for(
      [&] {
        int look = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (look < 0) return false;
        int capacity = ::fcntl(look, F_GETPIPE_SZ);
        int held = 0;
        // Full means less than 4096 bytes free: with a capacity of 65536, from 61441 bytes on. A
        // pipe is filled page by page, so a writer can block with some room left. For a descriptor
        // that is no pipe the capacity is -1.
        bool full = ::ioctl(look, FIONREAD, &held) == 0 && capacity > 0 && held > capacity - 4096;
        ::close(look);
        return full;
      },
      limit);
}

bool wait_until_gone(int pid, std::chrono::seconds limit) {
  return wait_for(
      [&] {
        char state = state_of(pid);
        return state == '?' || state == 'Z';
      },
      limit);
}

// The text in before is pasted into the script ahead of stty, so it must end in a separator of its
// own.
TmuxPane::TmuxPane(const TempDir& dir, const std::string& command_line, int columns, int rows,
                   const std::string& before)
    : dir_(dir.path()) {
  static std::atomic<int> counter{0};
  // The server's socket lies in the test process's folder, not in the
  // user's tmux directory, and goes with it.
  socket_ = (process_folder() / ("s" + std::to_string(counter++))).string();
  // What an earlier pane in the folder left must not pass for this one's.
  for (const char* left : {"exit.status", "stty.before", "stty.after"}) fs::remove(dir_ / left);
  // The pane keeps its screen after the program ends: the script waits.
  std::string script = "cd " + quote(dir_.string()) + " && " + before + "stty -g > stty.before; " +
                       command_line +
                       "; status=$?; stty -g > stty.after; echo $status > exit.status; sleep 600";
  // The script is quoted once for the shell that tmux starts and the whole command again for the
  // one that popen starts. -f /dev/null keeps the user's tmux settings out.
  tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " " + quote("env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + quote(script)));
}

TmuxPane::~TmuxPane() {
  tmux("kill-server");
}

std::string TmuxPane::tmux(const std::string& arguments) {
  return shell_output("tmux -u -S " + quote(socket_) + " " + arguments + " 2>/dev/null");
}

std::optional<int> TmuxPane::wait_for_exit(std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string status = read_file(dir_ / "exit.status");
    // The shell creates the file before echo fills it, so only a closing newline shows that the
    // number is complete.
    if (!status.empty() && status.back() == '\n') return std::stoi(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool TmuxPane::wait_for_text(const std::string& text, std::chrono::seconds limit) {
  return wait_until(
      [&](const std::vector<std::string>& now) {
        for (const std::string& line : now) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      limit);
}

bool TmuxPane::wait_until(const std::function<bool(const std::vector<std::string>&)>& condition,
                          std::chrono::seconds limit) {
  // Looks at least once, also with no time to wait.
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition(rows())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> TmuxPane::rows() {
  return capture_rows(tmux("capture-pane -p"));
}

std::vector<std::string> TmuxPane::rows_with_attributes() {
  return capture_rows(tmux("capture-pane -p -e"));
}

std::vector<std::string> TmuxPane::capture_rows(const std::string& capture) {
  std::istringstream lines(capture);
  std::vector<std::string> result;
  std::string line;
  while (std::getline(lines, line)) {
    result.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return result;
}

std::string TmuxPane::row(int number) {
  std::vector<std::string> all = rows();
  return number >= 1 && number <= static_cast<int>(all.size()) ? all[number - 1] : "";
}

std::pair<int, int> TmuxPane::cursor() {
  std::istringstream position(tmux("display -p '#{cursor_y} #{cursor_x}'"));
  int y = -1, x = -1;
  position >> y >> x;
  // tmux counts from 0 and the tests from 1. Without an answer from tmux both stay -1 and the
  // result is {0, 0}, which is no place on the screen.
  return {y + 1, x + 1};
}

void TmuxPane::send_keys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys";
  for (const std::string& key : keys) {
    arguments += ' ';
    arguments += quote(key);
  }
  tmux(arguments);
}

void TmuxPane::close() {
  tmux("kill-server");
}

void TmuxPane::resize(int columns, int rows) {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxPane::stty_after() {
  // The script writes this file before exit.status, so it is complete once wait_for_exit has given
  // a status.
  return read_file(dir_ / "stty.after");
}

std::string TmuxPane::stty_now() {
  return shell_output("stty -g -F " + quote(tty_path()) + " 2>/dev/null");
}

std::pair<int, int> TmuxPane::scroll_region() {
  std::istringstream words(tmux("display -p '#{scroll_region_upper} #{scroll_region_lower}'"));
  int upper = -1, lower = -1;
  words >> upper >> lower;
  return {upper + 1, lower + 1};
}

void TmuxPane::write_to_terminal(const std::string& bytes) {
  // Bytes written to the terminal device show up on the screen as if the program had printed them;
  // they are not input to it.
  std::ofstream(tty_path(), std::ios::binary) << bytes;
}

std::string TmuxPane::tty_path() {
  std::string tty = tmux("display -p '#{pane_tty}'");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

}  // namespace glem2::blackbox
