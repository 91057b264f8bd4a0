// Runs that must end by a break or a hang-up whatever they wait for: a
// reader that takes no more, a terminal that has gone, the keys and the
// input on one terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

namespace fs = std::filesystem;

// Far more than any pipe holds.
void write_big_input(const TempDir& dir) {
  std::string input;
  for (int i = 0; i < 100000; ++i)
    input += "  line " + std::to_string(i) + " of the big file  \r\n";
  dir.write("big.txt", input);
}

// A FIFO output whose reader opened it and reads no more.
class StalledFifo {
 public:
  explicit StalledFifo(const TempDir& dir) {
    ::mkfifo((dir / "ff").c_str(), 0600);
    reader_ = ::open((dir / "ff").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~StalledFifo() { ::close(reader_); }

 private:
  int reader_;
};

TEST(Endings, ABreakEndsAWriteThatWaitsForAFifosReader) {
  TempDir dir;
  write_big_input(dir);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    StalledFifo fifo(dir);
    Glem2Process glem2({"big.txt", "ff"}, in_dir(dir));
    ASSERT_TRUE(glem2.wait_for_output("Glemming"));
    ASSERT_TRUE(wait_until_pipe_full(glem2.pid(), dir / "ff")) << "the write waits for the reader";
    glem2.signal(number);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + number);
    EXPECT_TRUE(result.out.ends_with("*Break*"));
    ::unlink((dir / "ff").c_str());
  }
}

// Standard output is a pipe whose reader never reads, as in
// glem2 big.txt out.txt | sleep 600.
TEST(Endings, ABreakEndsAWriteToStandardOutputThatWaitsForItsReader) {
  TempDir dir;
  write_big_input(dir);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pid = spawn_glem2({"big.txt", "out.txt"}, in_dir(dir), out[1], null);
  ::close(out[1]);
  ::close(null);
  ASSERT_TRUE(wait_until_pipe_full(pid, 1));
  ::kill(pid, SIGTERM);
  std::optional<int> status = wait_for_status(pid);
  if (!status) ::kill(pid, SIGKILL);
  ::close(out[0]);
  EXPECT_EQ(status, 128 + SIGTERM) << "the break waited for the reader";
  EXPECT_LT(dir.read("out.txt").size(), fs::file_size(dir / "big.txt")) << "cut short";
  if (!status) wait_for_status(pid);
}

TEST(Endings, TheBreakKeyEndsAWriteThatWaitsInATerminal) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  write_big_input(dir);
  StalledFifo fifo(dir);
  TmuxPane pane(dir, glem2_command_telling_pid({"big.txt", "ff"}));
  ASSERT_TRUE(wait_until_pipe_full(pid_in(dir), dir / "ff"));
  pane.send_keys({"C-c"});
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  pane.send_keys({"x"});
  EXPECT_EQ(pane.wait_for_exit(), 128 + SIGINT);
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
}

// Closing the window while the run waits for input, and while its key
// prompt waits: either way the run ends, and nothing waits for a key. The
// hang-up is ignored here, as under nohup, so only the terminal's reads
// can tell that it has gone.
TEST(Endings, ATerminalThatGoesAwayEndsTheRun) {
  REQUIRE_TOOL("tmux");
  for (bool at_the_prompt : {false, true}) {
    SCOPED_TRACE(at_the_prompt ? "at the key prompt" : "while the input waits");
    TempDir dir;
    LiveInput input(dir);
    TmuxPane pane(dir, glem2_command_telling_pid({"in.fif", "out.txt"}), 80, 25, "trap '' HUP; ");
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    int pid = pid_in(dir);
    input.send("a line\r\n");
    ASSERT_TRUE(pane.wait_for_text("a line"));
    if (at_the_prompt) {
      pane.send_keys({"C-c"});
      ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
    }
    pane.close();
    EXPECT_TRUE(wait_until_gone(pid)) << "the run outlived its terminal";
    EXPECT_EQ(dir.read("out.txt"), "a line\r\n");
  }
}

// The input is the terminal the keys come from: every byte goes to the
// line in order, and the break key still breaks.
TEST(Endings, TheTerminalAsInputGivesItsKeysToTheLineAndBreaks) {
  REQUIRE_TOOL("tmux");
  for (const char* name : {"/dev/stdin", "/dev/tty"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    TmuxPane pane(dir, glem2_command({name, "out.txt"}));
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    pane.send_keys({"  hello there  ", "Enter", "w"});
    ASSERT_TRUE(pane.wait_for_text("  hello there"));
    EXPECT_EQ(pane.row(24), "  hello there");
    pane.send_keys({"C-c"});
    ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
    pane.send_keys({"x"});
    EXPECT_EQ(pane.wait_for_exit(), 128 + SIGINT);
    EXPECT_EQ(dir.read("out.txt"), "hello there\r\n");
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
  }
}

}  // namespace
}  // namespace glem2::blackbox
