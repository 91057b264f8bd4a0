// Breaks from outside at random moments of a run: the output is always the
// complete output cut at a line boundary, the run ends by the signal, and the
// terminal is as it was. The input comes through a FIFO, so each break
// lands inside the run by construction: the signal goes once a chosen line
// has shown, while more lines are on their way and the input never ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

std::string raw_line(int number) {
  return "   line " + std::to_string(number) + " of the long input  \r\n";
}

std::string clean_line(int number) {
  return "line " + std::to_string(number) + " of the long input\r\n";
}

std::string raw_lines(int first, int last) {
  std::string lines;
  for (int number = first; number <= last; ++number) lines += raw_line(number);
  return lines;
}

// The output holds the clean lines 1 to some n with shown <= n <= sent,
// each whole.
void expect_cut_at_a_line(const std::string& written, int shown, int sent,
                          const std::string& context) {
  std::string expected;
  int number = 0;
  while (expected.size() < written.size() && number < sent) expected += clean_line(++number);
  EXPECT_EQ(written, expected) << context << ": not the output cut at a line end";
  EXPECT_GE(number, shown) << context << ": a line shown is missing from the output";
}

// A break once line `shown` is on the way out, with `more` lines behind it.
struct Moment {
  int shown;
  int more;
};

std::vector<Moment> random_moments(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<Moment> moments;
  for (int i = 0; i < count; ++i) {
    moments.push_back({1 + static_cast<int>(random() % 400), static_cast<int>(random() % 1000)});
  }
  return moments;
}

TEST(Interruption, SignalsAtRandomMomentsInStreamMode) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int run = 0;
  for (const Moment& moment : random_moments(4242, 24)) {
    int number = signals[run % 3];
    std::string context = "run " + std::to_string(run++) + " at line " +
                          std::to_string(moment.shown) + ", signal " + std::to_string(number);
    TempDir dir;
    LiveInput input(dir);
    Glem2Process glem2({"in.fif", "out.txt"}, in_dir(dir));
    input.send(raw_lines(1, moment.shown));
    ASSERT_TRUE(glem2.wait_for_output(raw_line(moment.shown).substr(0, 30))) << context;
    input.send(raw_lines(moment.shown + 1, moment.shown + moment.more));
    glem2.signal(number);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + number) << context << result.err;
    EXPECT_TRUE(result.out.ends_with("*Break*")) << context;
    expect_cut_at_a_line(dir.read("out.txt"), moment.shown, moment.shown + moment.more, context);
  }
}

TEST(Interruption, SignalsAtRandomMomentsInATerminal) {
  REQUIRE_TOOL("tmux");
  int run = 0;
  for (const Moment& moment : random_moments(777, 8)) {
    int number = run % 2 ? SIGINT : SIGHUP;
    std::string context =
        "terminal run " + std::to_string(run++) + " at line " + std::to_string(moment.shown);
    TempDir dir;
    LiveInput input(dir);
    TmuxPane pane(dir, glem2_command_telling_pid({"in.fif", "out.txt"}) + " < /dev/null");
    ASSERT_TRUE(pane.wait_for_text("Glemming")) << context;
    input.send(raw_lines(1, moment.shown));
    ASSERT_TRUE(pane.wait_for_text("line " + std::to_string(moment.shown) + " of")) << context;
    input.send(raw_lines(moment.shown + 1, moment.shown + moment.more));
    ::kill(pid_in(dir), number);
    EXPECT_EQ(pane.wait_for_exit(), 128 + number) << context;
    EXPECT_TRUE(pane.wait_for_text("*Break*", std::chrono::seconds(0))) << context;
    expect_cut_at_a_line(dir.read("out.txt"), moment.shown, moment.shown + moment.more, context);
    EXPECT_EQ(pane.stty_after(), read_file(dir / "stty.before")) << context;
  }
}

// A long ordinary file is read ahead, noted beside the reading and its raw
// lines printed apart from the run. Once a line has shown the test reads
// no more of standard output for a while, so the run stands held by its
// stream when the signal comes, far from its end: it still ends by the
// signal, with the stream's *Break* last and the output cut at a line end.
TEST(Interruption, ASignalWhileTheStreamOfALongFileWaits) {
  const int lines = 300000;
  TempDir dir;
  dir.write("in.txt", raw_lines(1, lines));
  for (int number : {SIGINT, SIGTERM}) {
    std::string context = "signal " + std::to_string(number);
    Glem2Process glem2({"in.txt", "out.txt"}, in_dir(dir));
    ASSERT_TRUE(glem2.wait_for_output(raw_line(1000).substr(0, 30))) << context;
    glem2.signal(number);
    RunResult result = glem2.finish();
    EXPECT_EQ(result.status, 128 + number) << context << result.err;
    EXPECT_TRUE(result.out.ends_with("*Break*")) << context;
    EXPECT_EQ(result.out.find("Finished!"), std::string::npos) << context;
    expect_cut_at_a_line(dir.read("out.txt"), 1000, lines, context);
  }
}

}  // namespace
}  // namespace glem2::blackbox
