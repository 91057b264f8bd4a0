// The break, pause and printer-echo keys in a terminal, and the signals
// that stand for a break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// KYBD: and CON alike: a typed line is taken at Enter.
TEST(Keys, BreakWhileWaitingForTheKeyboard) {
  REQUIRE_TOOL("tmux");
  for (const char* keyboard : {"kybd:", "con"}) {
    SCOPED_TRACE(keyboard);
    TempDir dir;
    TmuxPane pane(dir, glem2_command({keyboard, "out.txt"}));
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    pane.send_keys({"  first  line", "Enter"});
    ASSERT_TRUE(pane.wait_for_text("first  line"));
    // The key thread takes the keys in their order: the break comes after.
    pane.send_keys({"half typed"});
    pane.send_keys({"C-c"});
    ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
    // The prompt's line end goes to row 25: the whole display is the
    // terminal's again.
    EXPECT_EQ(pane.row(24), "  first  line*Break*");
    EXPECT_EQ(pane.row(25), "Hit any key to return to system");
    pane.send_keys({"z"});
    EXPECT_EQ(pane.wait_for_exit(), 128 + SIGINT);
    EXPECT_EQ(dir.read("out.txt"), "first  line\r\n");
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
    for (const std::string& row : pane.rows()) EXPECT_EQ(row.find("Finished!"), std::string::npos);
  }
}

TEST(Keys, ThePauseHoldsTheRunUntilALetterThatGoesNowhere) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  pane.send_keys({"C-s"});
  ASSERT_TRUE(wait_until_held(run.pid())) << "the pause holds the run";
  input.send("during the pause\r\n");
  pane.send_keys({"C-s"});  // ignored while the pause holds
  // A while in which a run that went on would show the line.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(pane.wait_for_text("during the pause", 0s)) << "the run stands still";
  // Still held: the second key may have woken the run for a moment, which
  // a busy machine can stretch, so the look waits for it to sleep again.
  EXPECT_TRUE(wait_until_held(run.pid()));
  pane.send_keys({"q"});
  EXPECT_TRUE(pane.wait_for_text("during the pause"));
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(dir.read("out.txt"), "during the pause\r\n");
}

TEST(Keys, TheLetterThatEndsAPauseDoesNotReachTheKeyboard) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command({"kybd:", "out.txt"}));
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  // The key thread takes the keys in their order, the pause's among them.
  pane.send_keys({"ab"});
  pane.send_keys({"C-s"});
  pane.send_keys({"q"});
  pane.send_keys({"c", "Enter"});
  ASSERT_TRUE(pane.wait_for_text("abc"));
  pane.send_keys({"C-c"});
  ASSERT_TRUE(pane.wait_for_text("Hit any key"));
  pane.send_keys({"Enter"});
  EXPECT_EQ(pane.wait_for_exit(), 128 + SIGINT);
  EXPECT_EQ(dir.read("out.txt"), "abc\r\n");
}

TEST(Keys, TheBreakKeyDuringThePauseOnlyEndsIt) {
  REQUIRE_TOOL("tmux");
  LiveRun run;
  auto& [dir, input, pane] = run;
  pane.send_keys({"C-s"});
  pane.send_keys({"C-c"});  // taken after the pause: it only ends it
  input.send("still running\r\n");
  EXPECT_TRUE(pane.wait_for_text("still running"));
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_TRUE(pane.wait_for_text("Finished!"));
  EXPECT_FALSE(pane.wait_for_text("*Break*", 0s));
}

TEST(Keys, PrinterEchoIntoAFile) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  LiveInput input(dir);
  dir.write("printer", "");
  TmuxPane pane(dir, "GLEM2_LPT1=" + (dir / "printer").string() + " " +
                         glem2_command_telling_pid({"in.fif", "out.txt"}));
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  int pid = pid_in(dir);
  input.send("not echoed\r\n");
  ASSERT_TRUE(pane.wait_for_text("not echoed"));
  // The echo is on once the printer is open, and off once it is closed.
  pane.send_keys({"C-p"});
  ASSERT_TRUE(wait_until_file_open(pid, dir / "printer", true));
  input.send("echoed\tline\r\n");
  ASSERT_TRUE(pane.wait_for_text("echoed  line"));
  pane.send_keys({"C-p"});
  ASSERT_TRUE(wait_until_file_open(pid, dir / "printer", false));
  input.send("after echo\r\n");
  ASSERT_TRUE(pane.wait_for_text("after echo"));
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
  std::string printed = dir.read("printer");
  // The paper gets what the screen shows: the tab as its blanks.
  EXPECT_NE(printed.find("echoed  line"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\t'), std::string::npos) << printed;
  EXPECT_EQ(printed.find("not echoed"), std::string::npos);
  EXPECT_EQ(printed.find("after echo"), std::string::npos);
}

TEST(Signals, ABreakFromOutsideInStreamMode) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    LiveInput input(dir);
    input.send("  one\r\ntwo\r\n");
    Glem2Process glem2({"in.fif", "out.txt"}, in_dir(dir));
    ASSERT_TRUE(glem2.wait_for_output("two")) << "the lines shown while the input waits";
    glem2.signal(number);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + number) << "the caller sees the signal";
    EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n") << "buffered lines written out";
    ASSERT_GE(result.out.size(), 7u);
    EXPECT_EQ(result.out.substr(result.out.size() - 7), "*Break*") << "no key prompt";
    EXPECT_EQ(result.out.find("Finished!"), std::string::npos);
  }
}

TEST(Keys, TheKeyboardAsInputShowsEachLineOnAPipedScreenAsItIsTyped) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command({"KYBD:", "out.txt"}) + " | cat");
  ASSERT_TRUE(pane.wait_for_text("Glemming")) << "the work screen, before the first key";
  pane.send_keys({"typed line", "Enter"});
  EXPECT_TRUE(pane.wait_for_text("typed line"));
  pane.send_keys({"C-c"});
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(dir.read("out.txt"), "typed line\r\n");
}

// A terminal that answers the cursor question late sends its report among
// the keys; it is no key, for the keyboard or for the shell after the run.
TEST(Keys, ALateCursorReportIsNoKey) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  TmuxPane pane(dir, glem2_command({"KYBD:", "out.txt"}) + "; touch ended; cat > after.txt");
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  pane.send_keys({"-l", "\x1b[12;40R"});
  pane.send_keys({"typed", "Enter"});
  ASSERT_TRUE(pane.wait_for_text("typed"));
  pane.send_keys({"-l", "\x1b[3;1R"});
  pane.send_keys({"C-c"});
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  pane.send_keys({"x"});
  // Once glem2 has ended, the shell's cat gets what was typed ahead: nothing
  // before the end.
  ASSERT_TRUE(pane.wait_until([&](const auto&) { return dir.exists("ended"); }));
  pane.send_keys({"C-d"});
  EXPECT_EQ(pane.wait_for_exit(), 0);
  EXPECT_EQ(dir.read("out.txt"), "typed\r\n");
  EXPECT_EQ(dir.read("after.txt"), "");
}

TEST(Signals, ABreakInATerminalPutsTheTerminalBack) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  LiveInput input(dir);
  TmuxPane pane(dir,
                glem2_command({"in.fif", "out.txt"}) + " & pid=$!; echo $pid > pid; wait $pid");
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  input.send("a line\r\n");
  ASSERT_TRUE(pane.wait_for_text("a line"));
  ::kill(std::stoi(read_file(dir / "pid")), SIGTERM);
  ASSERT_TRUE(pane.wait_for_text("*Break*"));
  EXPECT_EQ(pane.wait_for_exit(), 128 + SIGTERM);
  // The shell tells of the signal after the break.
  EXPECT_EQ(pane.row(24).rfind("a line*Break*", 0), 0u)
      << "standard input is not the terminal: no prompt";
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
  EXPECT_EQ(dir.read("out.txt"), "a line\r\n");
}

// With the address space this small, no thread can be made: a run without a
// terminal needs none, a run in a terminal cannot take its keys.
TEST(Threads, WithoutAKeyThreadOnlyAConsoleRunFailsToStart) {
  REQUIRE_TOOL("tmux");
#ifdef GLEM2_SANITIZED
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit the limit";
#endif
  TempDir dir;
  dir.write("in.txt", "  one  \r\ntwo\r\n");
  RunOptions options = in_dir(dir);
  options.address_space_limit = 10000 * 1024;
  RunResult result = run_glem2({"in.txt", "out.txt"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n");

  TmuxPane pane(dir, glem2_command({"in.txt", "console.txt"}), 80, 25, "ulimit -v 10000; ");
  EXPECT_EQ(pane.wait_for_exit(), 255);
  EXPECT_TRUE(pane.wait_for_text("Error during run-time initialization"));
  EXPECT_FALSE(fs::exists(dir / "console.txt"));
  // The terminal taken for the run is given back on this way out too.
  EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before"));
  EXPECT_EQ(pane.scroll_region(), (std::pair{1, 25}));
}

// A long input is read ahead, noted by helpers and its lines printed apart
// from the run, each with a thread and buffers of its own. Wherever the
// address space runs out among them, what cannot be had is done by the
// run itself: the run never dies of it, and its output is whole.
TEST(Threads, ALongRunMakesDoWithTheThreadsAndBuffersItGets) {
#ifdef GLEM2_SANITIZED
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit the limits";
#endif
  TempDir dir;
  std::string input;
  std::string expected;
  for (int i = 0; input.size() < 8 * 1024 * 1024 + 4096; ++i) {
    std::string text = "line " + std::to_string(i) + " of the long run";
    input += "  " + text + "  \r\n";
    expected += "   " + text + "\r\n";
  }
  dir.write("in.txt", input);
  // Steps finer than any of the buffers, so that each allocation is met
  // at a limit where it fails.
  for (std::size_t kilobytes = 16 * 1024; kilobytes <= 64 * 1024; kilobytes += 256) {
    SCOPED_TRACE(testing::Message() << kilobytes << " KiB of address space");
    RunOptions options = in_dir(dir);
    options.address_space_limit = kilobytes * 1024;
    RunResult result = run_glem2({"in.txt", "out.txt", "3"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(dir.read("out.txt") == expected) << "the output is whole";
  }
}

TEST(FatalReport, AFullMediumAtTheLastCloseInATerminal) {
  REQUIRE_TOOL("tmux");
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  std::filesystem::create_directory(dir / "small");
  std::string mount_point = (dir / "small").string();
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP();
  std::ofstream(dir / "small" / "filler", std::ios::binary) << std::string(64 * 1024, 'f');
  dir.write("in.txt", "short line\r\n");
  TmuxPane pane(dir, glem2_command({"in.txt", "small/out.txt"}));
  EXPECT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  std::vector<std::string> rows = pane.rows();
  // From the blanked row 24: the report on a new line, then the prompt.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[22], "Disk full in line No line number in module GLEM2    at address 1F3A:0C13");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "Hit any key to return to system");
  pane.send_keys({"x"});
  EXPECT_EQ(pane.wait_for_exit(), 61);
  for (const std::string& row : pane.rows()) EXPECT_EQ(row.find("Finished!"), std::string::npos);
  ::umount2(mount_point.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace glem2::blackbox
