#include "run/program.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "base/checkpoint.h"
#include "host/usable_cores.h"
#include "run/fatal_report.h"
#include "screen/screen_texts.h"
#include "screen/stream_screen.h"
#include "support/scripted_keyboard.h"
#include "support/string_sink.h"
#include "support/text_fixture.h"

namespace glem2 {
namespace {

struct Exited {
  int status;
  bool broken = false;
};

// The words of a command line that the shell split at its spaces.
CommandWords words_of(std::string_view line) {
  std::vector<std::string> split;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = std::min(line.find(' ', at), line.size());
    split.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> arguments;
  for (const std::string& word : split) arguments.push_back(word.c_str());
  return read_command_words(arguments);
}

class FakeRunHost : public RunHost {
 public:
  explicit FakeRunHost(StringSink& out) : out_(out) {}
  host::ByteSink& out() override { return out_; }
  host::ByteSink& err() override { return err_; }
  void release_display() override { ++releases; }
  bool input_is_console() const override { return console; }
  bool output_is_console() const override { return console; }
  host::Keyboard* keyboard() override { return &keys; }
  bool raw_lines_apart() const override { return apart; }
  std::string errors() const { return err_.bytes(); }

  bool console = false;
  bool apart = false;
  int releases = 0;
  ScriptedKeyboard keys{"k"};

 protected:
  void leave(int status, bool broken) override { throw Exited{status, broken}; }

 private:
  StringSink& out_;
  StringSink err_;
};

class ProgramTest : public testing::Test {
 protected:
  int run(std::string_view tail) {
    try {
      run_program(context, words_of(tail));
    } catch (const Exited& e) {
      return e.status;
    }
    ADD_FAILURE() << "the run must end the process";
    return -1;
  }
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(t.screen.at(r, c).code);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int count_of(std::string_view bytes, char c) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), c));
  }

  TextFixture t;
  FakeRunHost host{t.console};
  RunContext context{t.screen, t.table, t.reader, t.writer, host, RunState{}};
};

TEST_F(ProgramTest, NoWordsShowsTheUsageScreen) {
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(row(6).substr(0, 47), std::string(texts::kVersion).replace(3, 1, "\xBA"));
  EXPECT_EQ(t.screen.row(), 19);
  EXPECT_EQ(t.screen.column(), 76);
  EXPECT_EQ(t.fs.writes + t.fs.open_handles(), 0);
  EXPECT_EQ(host.errors(), "");
}

TEST_F(ProgramTest, AnOrdinaryConversion) {
  t.fs.add_file("/WORK/IN.TXT", "  a\r\nb  \r\n   \r\n\tx \r\n");
  EXPECT_EQ(run("IN.TXT OUT.TXT 2"), 0);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), "  a\r\n  b\r\n  \r\n  \tx\r\n");
  EXPECT_EQ(row(15), std::string(32, ' ') + "Finished!");
  EXPECT_EQ(t.table.bound_numbers().size(), 0u);
  EXPECT_EQ(host.errors(), "");
  EXPECT_EQ(count_of(t.console.bytes(), '\a'), 1) << "the finish screen's bell only";
}

TEST_F(ProgramTest, TheDefaultOutputName) {
  t.fs.add_file("/WORK/IN.TXT", "x\r\n");
  EXPECT_EQ(run("IN.TXT"), 0);
  EXPECT_EQ(t.fs.content("/WORK/FILEOUT.TXT"), "x\r\n");
}

TEST_F(ProgramTest, AMissingInputEndsWithTheFinishScreenAndItsError) {
  EXPECT_EQ(run("NOPE.TXT OUT.TXT"), 53);
  EXPECT_FALSE(t.fs.exists("/WORK/OUT.TXT"));
  EXPECT_EQ(row(15), std::string(32, ' ') + "Finished!");
  EXPECT_EQ(host.errors(), "glem2: NOPE.TXT: File not found\n");
}

TEST_F(ProgramTest, TheSameFileAsInputAndOutput) {
  t.fs.add_file("/WORK/IN.TXT", "keep me\r\n");
  EXPECT_EQ(run("IN.TXT .\\IN.TXT"), 55);
  EXPECT_EQ(t.fs.content("/WORK/IN.TXT"), "keep me\r\n");
  EXPECT_EQ(host.errors(), "glem2: .\\IN.TXT: File already open\n");
}

TEST_F(ProgramTest, AMarginThatFailsLeavesTheEchoUnderTheFinishScreen) {
  t.screen.clear();
  t.screen.move_to(10, 1);
  EXPECT_EQ(run("IN.TXT OUT.TXT 2.5%"), 13);
  // The echo stood on rows 10 to 18; the finish path scrolled it six rows.
  EXPECT_EQ(row(4), "IN.TXT");
  EXPECT_EQ(row(5), "OUT.TXT");
  EXPECT_EQ(row(6), "2.5%");
  EXPECT_EQ(row(15), std::string(32, ' ') + "Finished!");
  EXPECT_EQ(t.fs.open_handles() + t.fs.writes, 0);
}

TEST_F(ProgramTest, TheOverLengthWarningComesOnce) {
  std::string content = std::string(76, 'a') + "\r\n" + std::string(90, 'b') + "\r\n";
  t.fs.add_file("/WORK/IN.TXT", content);
  EXPECT_EQ(run("IN.TXT OUT.TXT 5"), 0);
  EXPECT_EQ(count_of(t.console.bytes(), '\a'), 2) << "the warning's bell and the finish screen's";
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"),
            "     " + std::string(76, 'a') + "\r\n     " + std::string(90, 'b') + "\r\n");
}

TEST_F(ProgramTest, AMarginBeyond16BitsFailsAtTheFirstLineAfterTheWarning) {
  t.fs.add_file("/WORK/IN.TXT", "x\r\n");
  EXPECT_EQ(run("IN.TXT OUT.TXT 40000"), 6);
  EXPECT_EQ(count_of(t.console.bytes(), '\a'), 2);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), "");
}

TEST_F(ProgramTest, AFullDiskDuringTheRunClosesTheOutputThenFinishes) {
  std::string content;
  for (int i = 0; i < 20; ++i) content += std::string(78, 'x') + "\r\n";
  t.fs.add_file("/WORK/IN.TXT", content);
  t.fs.medium_room = 600;
  EXPECT_EQ(run("IN.TXT OUT.TXT"), 61);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT").size(), 600u);
  EXPECT_EQ(row(15), std::string(32, ' ') + "Finished!");
  EXPECT_EQ(t.console.bytes().find("Disk full"), std::string::npos);
}

TEST_F(ProgramTest, AFullDiskAtTheLastCloseGivesTheFatalReport) {
  t.fs.add_file("/WORK/IN.TXT", "line\r\n");
  t.fs.medium_room = 3;
  EXPECT_EQ(run("IN.TXT OUT.TXT"), 61);
  EXPECT_NE(t.console.bytes().find(report_text(61, place::kCloseFiles)), std::string::npos);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r).find("Finished!"), std::string::npos);
  EXPECT_EQ(t.table.bound_numbers().size(), 0u) << "the input was closed too";
  EXPECT_EQ(host.errors(), "glem2: OUT.TXT: Disk full\n");
}

TEST_F(ProgramTest, TheKeyPromptOnlyWhenBothEndsAreTheConsole) {
  t.fs.add_file("/WORK/IN.TXT", "line\r\n");
  t.fs.medium_room = 3;
  host.console = true;
  EXPECT_EQ(run("IN.TXT OUT.TXT"), 61);
  std::string_view out = t.console.bytes();
  EXPECT_EQ(out.substr(out.size() - 35), "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(host.errors(), "") << "the report is on the screen already";
}

// A run whose output is written behind it must show, write and end exactly
// as a run that writes each block at once, wherever a block fails: late
// blocks are learnt of only where the run waits for them (at the end, at a
// flush), or at once at the next look.
struct Outcome {
  int status = -1;
  std::string out;
  std::string errors;
  std::string output;
  std::vector<std::string> rows;
  int row = 0;
  int column = 0;
  int handles = 0;
  bool operator==(const Outcome&) const = default;
};

enum class Late { kRefused, kWhenWaited, kAtOnce, kOnThreads };

struct Failure {
  int write = 0;  // the failing write, from 1; 0 for none
  host::Cause cause = host::Cause::kNone;
  std::size_t room = static_cast<std::size_t>(-1);
};

// Short lines first, then lines that wrap and scroll the window, an
// over-length one among them, tabs and blank lines.
std::string mixed_input() {
  std::string content;
  for (int i = 0; i < 70; ++i) {
    std::size_t length = i < 12 ? 20 + i * 4 : (i % 5 == 0 ? 130 : 30 + i % 7 * 9);
    std::string text(length, static_cast<char>('a' + i % 26));
    text.replace(0, 4, std::to_string(1000 + i));
    if (i % 6 == 0) text[length / 2] = '\t';
    if (i % 11 == 0) text.clear();
    content += std::string(static_cast<std::size_t>(i % 4), ' ') + text + "  \r\n";
  }
  return content;
}

struct Input {
  std::string content = mixed_input();
  std::string margin = "3";
  // The largest reads the host gives, in turn; none for whole blocks.
  std::vector<std::size_t> read_sizes;
  // Whether the output is long enough that blocks go to be written behind.
  bool fills_blocks = true;
  // Whether a stream's raw lines may be printed apart from the run.
  bool apart = true;
};

Outcome run_once(bool stream, Late late, const Failure& failure, const Input& input = {}) {
  TextFixture t(late == Late::kOnThreads);
  StreamScreen stream_screen{80, 25, t.console};
  TextScreen& screen = stream ? static_cast<TextScreen&>(stream_screen) : t.screen;
  t.access.screen = &screen;
  t.fs.add_file("/WORK/IN.TXT", input.content);
  t.fs.read_sizes = input.read_sizes;
  t.late.refused = late == Late::kRefused;
  t.late.at_once = late == Late::kAtOnce;
  t.fs.failing_write = failure.write;
  t.fs.failing_write_cause = failure.cause;
  t.fs.medium_room = failure.room;
  FakeRunHost host{t.console};
  host.apart = input.apart;
  RunContext context{screen, t.table, t.reader, t.writer, host, RunState{}};
  Outcome outcome;
  try {
    run_program(context, words_of("IN.TXT OUT.TXT " + input.margin));
  } catch (const Exited& e) {
    outcome.status = e.status;
  }
  outcome.out = t.console.bytes();
  outcome.errors = host.errors();
  outcome.output = t.fs.content("/WORK/OUT.TXT");
  for (int r = 1; r <= 25; ++r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(screen.at(r, c).code);
    outcome.rows.push_back(text);
  }
  outcome.row = screen.row();
  outcome.column = screen.column();
  outcome.handles = t.fs.open_handles();
  if (late != Late::kOnThreads && input.fills_blocks) {
    EXPECT_EQ(t.late.hand_overs > 0, late != Late::kRefused);
  }
  return outcome;
}

TEST(LateWrites, EveryFailureIsMetAsAtItsOwnBlock) {
  std::vector<Failure> failures = {{}};
  for (int write = 1; write <= 14; ++write) {
    failures.push_back({write, host::Cause::kMediumError});
    failures.push_back({write, host::Cause::kMediumFull});
    failures.push_back({0, host::Cause::kNone, static_cast<std::size_t>(write) * 512 - 100});
  }
  for (bool stream : {false, true}) {
    for (const Failure& failure : failures) {
      Outcome expected = run_once(stream, Late::kRefused, failure);
      for (Late late : {Late::kWhenWaited, Late::kAtOnce, Late::kOnThreads}) {
        SCOPED_TRACE(testing::Message()
                     << "stream " << stream << " write " << failure.write << " room "
                     << failure.room << " late " << static_cast<int>(late));
        EXPECT_EQ(run_once(stream, late, failure), expected);
      }
    }
  }
  EXPECT_EQ(run_once(false, Late::kRefused, {}).status, 0);
  EXPECT_EQ(run_once(true, Late::kRefused, {6, host::Cause::kMediumError}).status, 57);
}

// Lines of every kind: CR LF lines of spaces, tabs and other control codes
// around words, lines over the screen's width, over 255 and over a block,
// and every other way a line may end or the input stop (CR alone, LF
// alone, LF CR, NUL, Ctrl-Z), at random places in the blocks.
std::string random_input(std::mt19937& random) {
  const std::string pieces[] = {" ",    "  ",   "\t",   "word", "x",
                                "\x0B", "\x0C", "\x1B", "\xDB", "\x7F"};
  const std::string ends[] = {"\r", "\n", "\n\r", std::string(1, '\0'), "\r\r\n", "\x1A"};
  std::string content;
  int lines = 40 + static_cast<int>(random() % 60);
  for (int i = 0; i < lines; ++i) {
    std::size_t length = random() % 8 == 0 ? random() % 700 : random() % 40;
    std::string line;
    while (line.size() < length) line += pieces[random() % std::size(pieces)];
    content += line;
    int end = static_cast<int>(random() % 40);
    content += end < static_cast<int>(std::size(ends)) && i != lines - 1 ? ends[end] : "\r\n";
  }
  return content;
}

// A run of the input shows, writes and ends as the same run on a host that
// gives one byte a read.
void expect_as_read_byte_by_byte(Input input, bool stream, Late late, const Failure& failure) {
  input.fills_blocks = false;
  Input by_bytes = input;
  by_bytes.read_sizes = {1};
  EXPECT_EQ(run_once(stream, late, failure, input), run_once(stream, late, failure, by_bytes));
}

// Whole lines that lie in a block are taken many at a time; a host that
// gives one byte a read leaves no line whole in its block, so that every
// line takes the long way. Both must show, write and end alike, wherever a
// block fails.
TEST(WholeLines, ShowWriteAndEndAsLinesReadByteByByte) {
  std::mt19937 random(2026);
  for (int round = 0; round < 400; ++round) {
    Input input;
    input.content = random_input(random);
    const std::string margins[] = {"70", "0", "4"};
    input.margin = margins[round % 3];
    Failure failure;
    if (round % 4 == 1) failure = {1 + static_cast<int>(random() % 6), host::Cause::kMediumError};
    if (round % 4 == 2) failure.room = random() % 3000;
    const Late lates[] = {Late::kOnThreads, Late::kRefused, Late::kWhenWaited, Late::kAtOnce};
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_as_read_byte_by_byte(input, round % 2 == 0, lates[round % 7 % 4], failure);
  }
}

// More input than is read ahead on a thread: mostly ordinary lines, short
// and long, with every other way a line may end among them, and at times a
// Ctrl-Z near the end.
std::string long_input(std::mt19937& random) {
  const std::string pieces[] = {"word", "x", " ", "  ", "\t", "\x0B", "\xDB"};
  const std::string ends[] = {"\r", "\n", "\n\r", std::string(1, '\0'), "\r\r\n"};
  std::string content;
  while (content.size() < 70 * 1024) {
    std::size_t length = random() % 16 == 0 ? random() % 600 : random() % 50;
    std::string line;
    while (line.size() < length) {
      line += pieces[random() % 8 == 0 ? random() % std::size(pieces) : random() % 4];
    }
    content += line;
    content += random() % 30 == 0 ? ends[random() % std::size(ends)] : "\r\n";
  }
  if (random() % 3 == 0)
    content +=
        "last\r\n\x1A"
        "after\r\n";
  return content;
}

// Where the input is read ahead, its blocks' whole lines are found on the
// reading thread, with their margin, and go into the output's block many
// at a time: the run must still show, write and end as one whose host gives
// one byte a read, wherever a block fails.
TEST(WholeLines, FoundAheadShowWriteAndEndAsLinesReadByteByByte) {
  std::mt19937 random(99);
  for (int round = 0; round < 16; ++round) {
    Input input;
    input.content = long_input(random);
    if (round % 4 == 0) {
      // The first line over the length lies well within a block, among
      // lines that go into the output's block together.
      std::string first;
      for (int i = 0; i < 100 + round * 3; ++i) first += "  line " + std::to_string(i) + "\r\n";
      input.content = first + std::string(90, 'w') + "\r\n" + input.content;
    }
    const std::string margins[] = {"3", "70", "0", "254"};
    input.margin = margins[round % 4];
    Failure failure;
    if (round % 3 == 1) failure = {1 + static_cast<int>(random() % 140), host::Cause::kMediumError};
    if (round % 3 == 2) failure.room = random() % 80000;
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_as_read_byte_by_byte(input, round % 2 == 0, Late::kOnThreads, failure);
  }
}

// Raw lines printed apart from the run show, write and end as the run's own
// printing of them, on a stream and on a console, wherever a block fails,
// over the length warning and lines of every kind.
TEST(WholeLines, LinesPrintedApartShowAsPrintedByTheRun) {
  std::mt19937 random(41);
  for (int round = 0; round < 12; ++round) {
    Input input;
    input.content = long_input(random);
    if (round % 3 == 0) input.content.insert(random() % input.content.size(), std::string(90, 'w'));
    const std::string margins[] = {"3", "70", "0"};
    input.margin = margins[round % 3];
    Failure failure;
    if (round % 3 == 1) failure = {1 + static_cast<int>(random() % 140), host::Cause::kMediumError};
    if (round % 3 == 2) failure.room = random() % 80000;
    Input by_run = input;
    by_run.apart = false;
    const Late late = round % 2 == 0 ? Late::kOnThreads : Late::kAtOnce;
    for (bool stream : {true, false}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " stream " << stream);
      EXPECT_EQ(run_once(stream, late, failure, input), run_once(stream, late, failure, by_run));
    }
  }
}

// A run of IN.TXT, with a NUL device at hand, on a host that prints raw
// lines apart: its exit status.
int run_apart(TextFixture& t, TextScreen& screen, const std::string& content,
              const std::string& words) {
  t.access.screen = &screen;
  t.fs.add_file("/WORK/IN.TXT", content);
  t.fs.add_char_device("/dev/null");
  FakeRunHost host{t.console};
  host.apart = true;
  RunContext context{screen, t.table, t.reader, t.writer, host, RunState{}};
  try {
    run_program(context, words_of(words));
  } catch (const Exited& e) {
    return e.status;
  }
  return -1;
}

// NUL takes every line and keeps none: the run shows and ends as one that
// writes a file of a name as long, the input read ahead or not.
TEST(WholeLines, ToNulShowAsToAFile) {
  std::mt19937 random(17);
  for (int round = 0; round < 24; ++round) {
    bool long_one = round >= 20;
    std::string content = long_one ? long_input(random) : random_input(random);
    for (bool stream : {true, false}) {
      std::string out[2];
      std::vector<std::string> rows[2];
      int status[2];
      for (int to_nul = 0; to_nul < 2; ++to_nul) {
        TextFixture t(long_one);
        StreamScreen stream_screen{80, 25, t.console};
        TextScreen& screen = stream ? static_cast<TextScreen&>(stream_screen) : t.screen;
        status[to_nul] = run_apart(t, screen, content, to_nul ? "IN.TXT NUL 4" : "IN.TXT ABC 4");
        out[to_nul] = t.console.bytes();
        for (int r = 1; r <= 25; ++r) {
          std::string text;
          for (int c = 1; c <= 80; ++c) text += static_cast<char>(screen.at(r, c).code);
          rows[to_nul].push_back(text);
        }
        if (to_nul) {
          EXPECT_FALSE(t.fs.exists("/WORK/NUL"));
        }
      }
      for (std::size_t at; (at = out[0].find("ABC")) != std::string::npos;) {
        out[0].replace(at, 3, "NUL");
      }
      for (std::string& row : rows[0]) {
        for (std::size_t at; (at = row.find("ABC")) != std::string::npos;)
          row.replace(at, 3, "NUL");
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " stream " << stream);
      EXPECT_EQ(status[1], status[0]);
      EXPECT_EQ(out[1], out[0]);
      EXPECT_EQ(rows[1], rows[0]);
    }
  }
}

// Every raw line of a long run of short lines is printed apart from the
// run, to NUL or to a file: the lines of the many blocks that lie together
// still go in records, and none waits to be shown by the run itself.
TEST(WholeLines, TheLinesOfManyBlocksArePrintedApart) {
  // Keeps apart what the run's own thread writes.
  class ThreadSink : public host::ByteSink {
   public:
    void flush() override {}
    std::string by_run;
    std::string apart;

   private:
    void overflow(std::string_view bytes) override {
      (std::this_thread::get_id() == run_ ? by_run : apart) += bytes;
    }
    std::thread::id run_ = std::this_thread::get_id();
  };
  std::string content;
  for (int i = 0; i < 6000; ++i) content += "  line" + std::to_string(100000 + i) + " \r\n";
  for (const char* output : {"NUL", "OUT.TXT"}) {
    TextFixture t(true);
    ThreadSink sink;
    StreamScreen screen{80, 25, sink};
    run_apart(t, screen, content, std::string("IN.TXT ") + output + " 4");
    SCOPED_TRACE(output);
    EXPECT_EQ(sink.by_run.find("line1"), std::string::npos);
    EXPECT_NE(sink.apart.find("line105999"), std::string::npos);
  }
}

// A run of the command tail whose requests and screen events the handler
// takes, which are let go after it: how it left.
template <class Handler>
Exited run_with_handler(RunContext& context, TextScreen& screen, Handler& handler,
                        std::string_view tail) {
  screen.set_listener(&handler);
  set_attention_handler(&handler);
  Exited exited{-1};
  try {
    run_program(context, words_of(tail));
  } catch (const Exited& e) {
    exited = e;
  }
  set_attention_handler(nullptr);
  g_attention.store(0);
  return exited;
}

// Presses the break key as the bell rings.
class BreakAtTheBell : public AttentionHandler, public ScreenListener {
 public:
  void before_bell() override { g_attention.fetch_or(attention::kBreak); }
  bool on_attention() override { return (g_attention.exchange(0) & attention::kBreak) != 0; }
};

// A break that lands while the screen catches up with the blocks written
// behind (at the over-length warning's bell): the lines whose blocks are
// written but not yet shown stay unshown, and *Break* is the last thing the
// stream gets.
TEST(LateWrites, NothingOfTheRunIsShownAfterABreak) {
  // A long input's raw lines are printed apart from the run.
  for (int lines : {60, 3000}) {
    TextFixture t;
    StreamScreen screen(80, 25, t.console);
    std::string content;
    for (int i = 0; i < lines; ++i) {
      content += "line " + std::to_string(i) + std::string(i == 30 ? 90 : 30, 'x') + "\r\n";
    }
    t.fs.add_file("/WORK/IN.TXT", content);
    FakeRunHost host{t.console};
    host.apart = true;
    RunContext context{screen, t.table, t.reader, t.writer, host, RunState{}};
    BreakAtTheBell breaker;
    Exited exited = run_with_handler(context, screen, breaker, "IN.TXT OUT.TXT");
    SCOPED_TRACE(testing::Message() << lines << " lines");
    EXPECT_TRUE(exited.broken);
    EXPECT_GT(t.late.hand_overs, 0) << "the lines waited for their blocks";
    std::string_view out = t.console.bytes();
    EXPECT_TRUE(out.ends_with("*Break*")) << out.substr(out.rfind("*Break*"));
    EXPECT_NE(out.find("line 29"), std::string_view::npos) << "the lines before the warning show";
    EXPECT_EQ(out.find("line 31"), std::string_view::npos) << "and none after it";
    EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), content) << "every line written before the break";
  }
}

// Keeps what the printer echo gets, which a request switches on.
class EchoOnRequest : public AttentionHandler, public ScreenListener {
 public:
  explicit EchoOnRequest(TextScreen& screen) : screen_(screen) {}
  void echo(std::string_view bytes) override { echoed += bytes; }
  bool on_attention() override {
    if ((g_attention.exchange(0) & attention::kPrinterToggle) != 0) screen_.set_echo(true);
    return false;
  }
  std::string echoed;

 private:
  TextScreen& screen_;
};

// Switches the printer echo on as the bell rings.
class EchoFromTheBell : public EchoOnRequest {
 public:
  using EchoOnRequest::EchoOnRequest;
  void before_bell() override { g_attention.fetch_or(attention::kPrinterToggle); }
};

// The echo switched on in the middle of a long run, at the warning's bell,
// echoes the lines after it, and the stream gets the same bytes, whether
// the raw lines before it were printed apart from the run or by it.
TEST(LateWrites, AnEchoSwitchedOnMidwayEchoesAsWithoutPrintingApart) {
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    content += "line " + std::to_string(i) + std::string(i == 1500 ? 90 : 30, 'x') + "\r\n";
  }
  std::string out[2];
  std::string echoed[2];
  for (int apart = 0; apart < 2; ++apart) {
    TextFixture t;
    StreamScreen screen(80, 25, t.console);
    t.fs.add_file("/WORK/IN.TXT", content);
    FakeRunHost host{t.console};
    host.apart = apart != 0;
    RunContext context{screen, t.table, t.reader, t.writer, host, RunState{}};
    EchoFromTheBell handler(screen);
    run_with_handler(context, screen, handler, "IN.TXT OUT.TXT");
    out[apart] = t.console.bytes();
    echoed[apart] = handler.echoed;
  }
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(echoed[1], echoed[0]);
  EXPECT_NE(echoed[0].find("line 2999"), std::string::npos) << "the last lines are echoed";
  EXPECT_EQ(echoed[0].find("line 1499"), std::string::npos) << "and none before the warning";
}

// The numbers of the lines "<n>..." in what was echoed, in order.
std::vector<int> echoed_lines(const std::string& echoed) {
  std::vector<int> lines;
  for (std::size_t at = echoed.find('<'); at != std::string::npos; at = echoed.find('<', at + 1)) {
    lines.push_back(std::stoi(echoed.substr(at + 1)));
  }
  return lines;
}

// The echo switched on in the middle of a long run on the console, while
// the lines before it still wait for their blocks to be written, takes the
// lines from where the request was acted on, each of them, and none from
// before it: whether the request comes between the lines taken a stretch
// at a time (at the run's own checkpoint) or while a line longer than a
// block is read the long way, at one of its blocks.
TEST(LateWrites, AnEchoSwitchedOnWhileLinesWaitTakesEveryLineAfterIt) {
  std::mt19937 random(3);
  std::string content;
  constexpr int kLines = 8000;
  constexpr int kLongLine = 6000;
  std::size_t long_line_at = 0;
  for (int i = 0; i < kLines; ++i) {
    if (i == kLongLine) {
      long_line_at = content.size();
      content += "<" + std::to_string(i) + ">" + std::string(2000, 'y') + "\x0B\r\n";
      continue;
    }
    content += "<" + std::to_string(i) + ">" + std::string(random() % 30, '-') + "\r\n";
  }
  for (bool at_the_long_line : {false, true}) {
    // Without the cores for stretches, every line is read the long way.
    if (at_the_long_line && host::usable_cores() < 6) continue;
    SCOPED_TRACE(at_the_long_line ? "at a block of the long line" : "between stretches");
    TextFixture t;
    t.fs.add_file("/WORK/IN.TXT", content);
    FakeRunHost host{t.console};
    host.apart = true;
    RunContext context{t.screen, t.table, t.reader, t.writer, host, RunState{}};
    EchoOnRequest handler(t.screen);
    const std::thread::id run_thread = std::this_thread::get_id();
    if (at_the_long_line) {
      // The run reads the long line itself, a block at a time.
      t.fs.on_read_at = [&](std::uint64_t offset) {
        if (std::this_thread::get_id() == run_thread && offset > long_line_at) {
          g_attention.fetch_or(attention::kPrinterToggle);
        }
      };
    } else {
      t.late.on_hand_over = [&t] {
        if (t.late.hand_overs == 150) g_attention.fetch_or(attention::kPrinterToggle);
      };
    }
    run_with_handler(context, t.screen, handler, "IN.TXT OUT.TXT");
    std::vector<int> lines = echoed_lines(handler.echoed);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.front(), at_the_long_line ? kLongLine - 1 : 1000) << "none from before";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i], lines[i - 1] + 1) << "each line after the first";
    }
    EXPECT_EQ(lines.back(), kLines - 1);
  }
}

TEST(FatalReport, ItsBytes) {
  EXPECT_EQ(report_text(61, 0x0C13),
            "\r\nDisk full in line No line number in module GLEM2    at address 1F3A:0C13\r\n");
}

}  // namespace
}  // namespace glem2
