// Breaks from outside at random moments of a long run: the output is always
// the complete output cut at a line boundary, the exit status is 0, and the
// terminal is as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

using namespace std::chrono_literals;

struct BigInput {
  std::string input;
  std::string output;
  BigInput() {
    for (int i = 0; i < 1000000; ++i) {
      std::string line = "line " + std::to_string(i) + " of the long input";
      input += "   " + line + "  \r\n";
      output += line + "\r\n";
    }
  }
};

const BigInput& big() {
  static const BigInput input;
  return input;
}

// The output is a prefix of the whole output that ends at a line end.
void expect_cut_at_a_line(const std::string& written, const std::string& context) {
  const std::string& whole = big().output;
  ASSERT_LE(written.size(), whole.size()) << context;
  EXPECT_TRUE(whole.compare(0, written.size(), written) == 0) << context << ": not a prefix";
  if (!written.empty()) {
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n") << context;
  }
}

TEST(Interruption, SignalsAtRandomMomentsInStreamMode) {
  TempDir dir;
  dir.write("in.txt", big().input);
  std::mt19937 random(4242);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int broken = 0;
  for (int run = 0; run < 40; ++run) {
    RunOptions options = in_dir(dir);
    options.signal = signals[run % 3];
    options.signal_after = std::chrono::milliseconds(5 + random() % 80);
    std::filesystem::remove(dir / "out.txt");
    RunResult result = run_glem2({"in.txt", "out.txt"}, options);
    std::string context = "run " + std::to_string(run);
    if (result.status == 128 + signals[run % 3] && !dir.exists("out.txt")) {
      // The signal came before the program had set anything up (a slow
      // start under a sanitizer): nothing to put back, nothing written.
      continue;
    }
    EXPECT_EQ(result.status, 0) << context << result.err;
    expect_cut_at_a_line(dir.read("out.txt"), context);
    bool was_broken =
        result.out.size() >= 7 && result.out.substr(result.out.size() - 7) == "*Break*";
    if (was_broken) {
      ++broken;
    } else {
      EXPECT_TRUE(dir.read("out.txt") == big().output)
          << context << ": ended normally, so whole; standard output ended in "
          << testing::PrintToString(result.out.substr(
                 result.out.size() - std::min<std::size_t>(40, result.out.size())));
    }
  }
  EXPECT_GT(broken, 10) << "most signals came during the run";
}

TEST(Interruption, SignalsAtRandomMomentsInATerminal) {
  std::mt19937 random(777);
  int broken = 0;
  for (int run = 0; run < 10; ++run) {
    TempDir dir;
    dir.write("in.txt", big().input);
    TmuxPane pane(dir,
                  glem2_command({"in.txt", "out.txt"}) + " < /dev/null & echo $! > pid; wait $!");
    ASSERT_TRUE(pane.wait_for_text("Glemming"));
    // The whole run takes about 0.1 s once the work screen shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    ::kill(std::stoi(read_file(dir / "pid")), run % 2 ? SIGINT : SIGHUP);
    std::string context = "terminal run " + std::to_string(run);
    EXPECT_EQ(pane.wait_for_exit(), 0) << context;
    expect_cut_at_a_line(dir.read("out.txt"), context);
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before")) << context;
    if (pane.wait_for_text("*Break*", 0s)) ++broken;
  }
  EXPECT_GE(broken, 3) << "signals came during the run";
}

}  // namespace
}  // namespace glem2::blackbox
