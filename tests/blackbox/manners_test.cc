// glem2 as Unix users and their scripts run it: signals ignored from the
// start, endless inputs, FIFOs, deadly signals, limits, stops and the
// background.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

namespace fs = std::filesystem;

int count(const std::string& text, const std::string& part) {
  int found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Ctrl+C, then a key for the prompt: the run ends broken, as if by SIGINT,
// with the terminal as it was.
void expect_a_break_by_key(TmuxPane& pane, const TempDir& dir) {
  pane.send_keys({"C-c"});
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  EXPECT_TRUE(pane.wait_for_text("*Break*", std::chrono::seconds(0)));
  pane.send_keys({"x"});
  EXPECT_EQ(pane.wait_for_exit(), 128 + SIGINT);
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
}

// The full scroll region of an 80x25 pane, as a shell expects it.
constexpr std::pair<int, int> kWholeScreen{1, 25};

TEST(Signals, ThoseIgnoredAtTheStartStayIgnored) {
  TempDir dir;
  LiveInput input(dir);
  RunOptions options = in_dir(dir);
  options.ignored_signals = {SIGHUP, SIGINT, SIGQUIT};
  Glem2Process glem2({"in.fif", "out.txt"}, options);
  input.send("one\r\n");
  ASSERT_TRUE(glem2.wait_for_output("one"));
  for (int number : {SIGHUP, SIGINT, SIGQUIT}) glem2.signal(number);
  input.send("two\r\n");
  ASSERT_TRUE(glem2.wait_for_output("two"));
  input.close();
  RunResult result = glem2.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(count(result.out, "*Break*"), 0);
  EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n");

  // One that was not ignored still breaks.
  LiveInput again(dir, "again.fif");
  Glem2Process broken({"again.fif", "out.txt"}, options);
  again.send("one\r\n");
  ASSERT_TRUE(broken.wait_for_output("one"));
  broken.signal(SIGTERM);
  result = broken.finish();
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_TRUE(result.out.ends_with("*Break*"));
}

// A line that never ends (NULs are dropped, so it never grows either) is
// still broken: the request is looked at with each block.
TEST(Signals, ABreakEndsALineThatNeverEnds) {
  TempDir dir;
  std::ofstream(dir / "nuls.bin").close();
  fs::resize_file(dir / "nuls.bin", std::uintmax_t{20} << 30);  // 20 GB, sparse
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int run = 0;
  for (const char* input : {"/dev/zero", "C:\\DEV\\ZERO", "nuls.bin", "C:\\DEV\\URANDOM"}) {
    int number = signals[run++ % 3];
    SCOPED_TRACE(input);
    Glem2Process glem2({input, "out.txt"}, in_dir(dir));
    // A megabyte read is far inside the first line.
    ASSERT_TRUE(wait_until_read(glem2.pid(), 1 << 20));
    glem2.signal(number);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + number) << result.err;
    EXPECT_TRUE(result.out.ends_with("*Break*"));
  }
}

TEST(Signals, TheBreakKeyEndsALineThatNeverEndsInATerminal) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command_telling_pid({"C:\\DEV\\ZERO", "out.txt"}));
  ASSERT_TRUE(wait_until_read(pid_in(dir), 1 << 20));
  expect_a_break_by_key(pane, dir);
}

// An output FIFO is opened once a reader comes; until then a break ends
// the wait.
TEST(Fifos, AnOutputFifoWaitsForItsReaderAndABreakEndsTheWait) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  dir.write("in.txt", "  one  \r\n");
  ASSERT_EQ(::mkfifo((dir / "ff").c_str(), 0600), 0);
  {
    Glem2Process glem2({"in.txt", "ff"}, in_dir(dir));
    // What was shown goes out before the wait.
    ASSERT_TRUE(glem2.wait_for_output("Glemming"));
    glem2.signal(SIGINT);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + SIGINT);
    EXPECT_TRUE(result.out.ends_with("*Break*"));
  }
  {
    Glem2Process glem2({"in.txt", "ff"}, in_dir(dir));
    ASSERT_TRUE(glem2.wait_for_output("Glemming"));
    EXPECT_EQ(read_file(dir / "ff"), "one\r\n") << "the reader gets the output";
    EXPECT_EQ(glem2.finish().status, 0);
  }
  TmuxPane pane(dir, glem2_command({"in.txt", "ff"}));
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  expect_a_break_by_key(pane, dir);
}

// A signal that ends the process gives the terminal back first, then ends
// it by the signal's default, so the shell sees 128 + its number.
TEST(Signals, EveryDeadlySignalPutsTheTerminalBack) {
  REQUIRE_TOOL("tmux");
  for (int number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN}) {
    SCOPED_TRACE(number);
    TempDir dir;
    LiveInput input(dir);
    TmuxPane pane(dir, glem2_command_telling_pid({"in.fif", "out.txt"}));
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    input.send("the first line\r\n");
    ASSERT_TRUE(pane.wait_for_text("the first line"));
    ::kill(pid_in(dir), number);
    EXPECT_EQ(pane.wait_for_exit(), 128 + number);
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
    EXPECT_EQ(pane.scroll_region(), kWholeScreen);
  }
}

// The file-size limit is no signal: the output file meets it as a full
// disk (61), whichever thread writes the block, and standard output that
// meets it goes on, said once at the end.
// Lines of 12 bytes each once cleaned, 32 bytes as read.
void write_numbered_lines(const TempDir& dir, int count, std::string& output) {
  std::string input;
  output.clear();
  for (int i = 0; i < count; ++i) {
    input += "                    line " + std::to_string(10000 + i) + "\r\n";
    output += "line " + std::to_string(10000 + i) + "\r\n";
  }
  dir.write("in.txt", input);
}

TEST(Limits, TheFileSizeLimitIsAFullDisk) {
  TempDir dir;
  std::string output;
  struct Case {
    int lines;
    std::size_t limit;
    std::string shown;  // at the end of the screen
  };
  // 720 bytes: the block that meets the limit is the one written at the
  // close, which the report tells; 24000 bytes: one in the middle of the
  // run, written behind it, which the finish screen follows.
  for (const Case& c :
       std::vector<Case>{{60, 600, "Disk full in line"}, {2000, 20000, "Finished!"}}) {
    SCOPED_TRACE(c.limit);
    write_numbered_lines(dir, c.lines, output);
    std::string command = "cd " + dir.path().string() +
                          " && (prlimit --fsize=" + std::to_string(c.limit) + " " +
                          glem2_command({"in.txt", "out.txt"}) +
                          " 2> err.txt < /dev/null; echo $? > status) | cat > screen.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("status"), "61\n");
    EXPECT_EQ(dir.read("err.txt"), "glem2: out.txt: Disk full (File too large)\n");
    EXPECT_EQ(dir.read("out.txt"), output.substr(0, c.limit));
    EXPECT_NE(dir.read("screen.txt").find(c.shown), std::string::npos);
  }
  write_numbered_lines(dir, 2000, output);
  // Standard output is larger than the output file here.
  std::string command = "cd " + dir.path().string() + " && prlimit --fsize=30000 " +
                        glem2_command({"in.txt", "out.txt"}) +
                        " > screen.txt 2> err.txt < /dev/null; echo $? > status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("out.txt"), output);
  EXPECT_EQ(dir.read("err.txt"), "glem2: standard output: File too large\n");
  EXPECT_EQ(fs::file_size(dir / "screen.txt"), 30000u);
  // A reader that goes away is no failure to tell.
  command = "cd " + dir.path().string() + " && " + glem2_command({"in.txt", "out.txt"}) +
            " 2> err.txt < /dev/null | head -c 10 > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("out.txt"), output);
  EXPECT_EQ(dir.read("err.txt"), "");
}

// Lines of many spaces fill the screen's stream far faster than the file:
// the limit is met behind the input, while the run waits for the blocks it
// handed over, and the error line still names the output and the reason.
// Resizes arriving all along make the run wait inside its reads as well.
TEST(Limits, AFailureMetBehindTheInputNamesTheOutput) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 800; ++i)
    input += std::string(20000, ' ') + std::string(200, 'a' + i % 26) + "\r\n";
  dir.write("wide.txt", input);
  for (bool resizes : {false, true}) {
    SCOPED_TRACE(resizes ? "with resizes" : "alone");
    RunOptions options = in_dir(dir);
    options.file_size_limit = 150000;
    Glem2Process glem2({"wide.txt", "out.txt"}, options);
    // The process is not reaped before the resizes stop, so they never
    // reach another.
    std::atomic<bool> ended{false};
    std::thread resizer([&] {
      while (resizes && !ended) {
        ::kill(glem2.pid(), SIGWINCH);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    EXPECT_TRUE(glem2.wait_for_output("Finished!"));
    ended = true;
    resizer.join();
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 61);
    EXPECT_EQ(result.err, "glem2: out.txt: Disk full (File too large)\n");
  }
}

TEST(Limits, TheFileSizeLimitInATerminal) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  std::string output;
  write_numbered_lines(dir, 60, output);
  // The block written at the close meets the limit: the report, then the
  // key prompt.
  TmuxPane pane(dir, "prlimit --fsize=600 " + glem2_command({"in.txt", "out.txt"}));
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  EXPECT_TRUE(pane.wait_for_text("Disk full in line", std::chrono::seconds(0)));
  pane.send_keys({"x"});
  EXPECT_EQ(pane.wait_for_exit(), 61);
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
  EXPECT_EQ(pane.scroll_region(), kWholeScreen);
}

// A stop gives the terminal back as it was; the continue takes it again
// and draws the whole screen anew, over whatever the shell left. The shell
// has job control, as an interactive one has, and brings the job back with
// fg once the test says so. The stop comes as a signal, or from the
// suspend key typed in the terminal.
TEST(JobControl, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
  REQUIRE_TOOL("tmux");
  for (bool by_the_key : {false, true}) {
    SCOPED_TRACE(by_the_key ? "Ctrl+Z" : "SIGTSTP");
    TempDir dir;
    LiveInput input(dir);
    ASSERT_EQ(::mkfifo((dir / "go.fif").c_str(), 0600), 0);
    TmuxPane pane(dir, "set -m; " + glem2_command_telling_pid({"in.fif", "out.txt"}) +
                           "; read go < go.fif; fg");
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    input.send("the first line\r\n");
    ASSERT_TRUE(pane.wait_for_text("the first line"));
    std::string taken = pane.stty_now();
    int pid = pid_in(dir);
    if (by_the_key) {
      pane.send_keys({"C-z"});
    } else {
      ::kill(pid, SIGTSTP);
    }
    ASSERT_TRUE(wait_until_stopped(pid));
    EXPECT_EQ(pane.stty_now(), read_file(dir / "stty.before"));
    EXPECT_EQ(pane.scroll_region(), kWholeScreen);
    pane.write_to_terminal("\x1b[2J\x1b[HSTALE TEXT FROM THE SHELL");
    ASSERT_TRUE(pane.wait_for_text("STALE TEXT"));
    std::ofstream(dir / "go.fif") << "go\n";
    EXPECT_TRUE(pane.wait_until([](const std::vector<std::string>& rows) {
      bool stale = false, work = false;
      for (const std::string& row : rows) {
        stale = stale || row.find("STALE") != std::string::npos;
        work = work || row.find("Glemming") != std::string::npos;
      }
      return work && !stale;
    })) << "the screen drawn again from the model";
    EXPECT_TRUE(pane.wait_until([&](const auto&) { return pane.stty_now() == taken; }))
        << "the keys taken again";
    EXPECT_EQ(pane.scroll_region(), std::make_pair(1, 24));
    input.send("the second line\r\n");
    EXPECT_TRUE(pane.wait_for_text("the second line"));
    input.close();
    EXPECT_EQ(pane.wait_for_exit(), 0);
    EXPECT_EQ(dir.read("out.txt"), "the first line\r\nthe second line\r\n");
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
  }
}

// Stopped and sent on in the background, the run reads no key that is
// meant for the shell: a key typed there stops it again, as a terminal
// stops any job that reads it from the background, and fg brings it back.
TEST(JobControl, AStoppedRunSentToTheBackgroundStopsAgainAtAKey) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  LiveInput input(dir);
  for (const char* step : {"bg.fif", "fg.fif"}) {
    ASSERT_EQ(::mkfifo((dir / step).c_str(), 0600), 0);
  }
  TmuxPane pane(dir, "set -m; " + glem2_command_telling_pid({"in.fif", "out.txt"}) +
                         "; read go < bg.fif; bg; read go < fg.fif; fg");
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  int pid = pid_in(dir);
  input.send("before\r\n");
  ASSERT_TRUE(pane.wait_for_text("before"));
  pane.send_keys({"C-z"});
  ASSERT_TRUE(wait_until_stopped(pid));
  std::ofstream(dir / "bg.fif") << "go\n";
  ASSERT_TRUE(wait_for([&] { return state_of(pid) != 'T'; })) << "running in the background";
  // The shell waits on its FIFO; a line typed goes to the terminal, which
  // has its own modes again, meanwhile.
  pane.send_keys({"x", "Enter"});
  EXPECT_TRUE(wait_until_stopped(pid)) << "stopped again, not ended";
  std::ofstream(dir / "fg.fif") << "go\n";
  input.send("after\r\n");
  EXPECT_TRUE(pane.wait_for_text("after"));
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(dir.read("out.txt"), "before\r\nafter\r\n");
}

// A job in the background of an interactive shell leaves the terminal's
// modes and keys alone and runs to its end, in stream mode and drawing.
TEST(JobControl, ABackgroundRunRunsToItsEnd) {
  REQUIRE_TOOL("tmux");
  for (std::string redirect : {" > log.txt", ""}) {
    SCOPED_TRACE(redirect);
    // A folder each: a pane's files tell when its run has ended.
    TempDir dir;
    dir.write("in.txt", "  one  \r\ntwo\r\n");
    TmuxPane pane(dir,
                  "set -m; " + glem2_command({"in.txt", "out.txt", "1"}) + redirect + " & wait $!");
    EXPECT_EQ(pane.wait_for_exit(), 0);
    EXPECT_EQ(dir.read("out.txt"), " one\r\n two\r\n");
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
    if (redirect.empty()) {
      EXPECT_TRUE(pane.wait_for_text("Finished!"));
    } else {
      EXPECT_NE(dir.read("log.txt").find("Finished!"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace glem2::blackbox
