// Random inputs through the real binary, against a model of the rules
// written here from the rules alone: how a line is cut from the file,
// cleaned and written behind the margin, when the warning comes, and the
// bytes the raw lines make on a stream. The screens' fixed texts around the
// lines are taken from a run on an empty input of the same names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "blackbox/harness.h"
#include "support/stream_model.h"

namespace glem2::blackbox {
namespace {

constexpr std::size_t kLongestLine = 32766;
const std::string kWarning = "WARNING!, Line length greater than 80 detected.";

// The input file read in the old way, a character at a time.
class InputModel {
 public:
  explicit InputModel(std::string_view bytes) : bytes_(bytes) {}

  // The next raw line; nothing at the end of the data, or when the line
  // grows too long, which ends the run with error 5.
  std::optional<std::string> read_line() {
    int c = read_char();
    if (c < 0) return std::nullopt;
    std::string line;
    bool after_line_feeds = false;
    for (; c >= 0; c = read_char()) {
      if (c == '\r' && !after_line_feeds) {
        int next = read_char();
        if (next >= 0 && next != '\n') --at_;
        return line;
      }
      after_line_feeds = c == '\n';
      if (c == 0) continue;
      if (line.size() == kLongestLine) {
        too_long_ = true;
        return std::nullopt;
      }
      line += static_cast<char>(c);
    }
    return line;
  }
  bool too_long() const { return too_long_; }

 private:
  int read_char() {
    if (end_ || at_ == bytes_.size()) {
      end_ = true;
      return -1;
    }
    if (bytes_[at_] == 26) {
      end_ = true;
      return -1;
    }
    return static_cast<unsigned char>(bytes_[at_++]);
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool end_ = false;
  bool too_long_ = false;
};

struct Expected {
  int status = 0;
  std::string file;
  std::string lines;  // the stream from the first raw line to the blanked row
};

std::string_view cleaned(std::string_view raw) {
  std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return raw.substr(first, raw.find_last_not_of(' ') + 1 - first);
}

// The margin's spaces: rounded half to even, none below 0, and taken
// modulo the disk file's width of 255.
std::size_t spaces_of(double margin) {
  double rounded = std::nearbyint(margin);
  return rounded <= 0 ? 0 : static_cast<std::size_t>(rounded) % 255;
}

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
constexpr std::size_t kBlock = 512;

// file_limit: the most bytes the output file may take, as on a disk that
// runs full there. The output goes in blocks of 512 bytes, each written
// when the byte after it comes: the first block the limit cuts fails the
// run with 61 during the line that brings that byte, and the file keeps
// what the limit let in.
Expected model_run(std::string_view input, double margin, std::size_t file_limit = kNoLimit) {
  const std::size_t failing_write_at =
      file_limit == kNoLimit ? kNoLimit : (file_limit / kBlock + 1) * kBlock;
  Expected expected;
  StreamModel stream;
  InputModel file(input);
  bool warned = false;
  // A margin that rounds past 16 bits fails where the first line's spaces
  // are counted, after its warning.
  const double rounded = std::nearbyint(margin);
  const bool overflows = rounded < -32768 || rounded > 32767;
  const std::string margin_spaces(overflows ? 0 : spaces_of(margin), ' ');
  while (std::optional<std::string> raw = file.read_line()) {
    stream.print(*raw, false);
    std::string_view clean = cleaned(*raw);
    if (!warned && static_cast<double>(clean.size()) + margin > 80) {
      stream.bell();
      warned = true;
      stream.print(kWarning, true);
    }
    if (overflows) {
      expected.status = 6;
      break;
    }
    expected.file += margin_spaces;
    expected.file += clean;
    expected.file += "\r\n";
    if (expected.file.size() > failing_write_at) {
      expected.status = 61;
      expected.file.resize(file_limit);
      break;
    }
  }
  if (file.too_long()) expected.status = 5;
  stream.print(std::string(79, ' '), true);
  expected.lines = stream.bytes;
  return expected;
}

// Inputs of lines of words, spaces, tabs and every kind of line end, with
// now and then the bytes the rules treat apart and lines around the
// lengths that matter: the warning, the stream's 256, the block's 512.
class InputMaker {
 public:
  explicit InputMaker(std::uint32_t seed) : random_(seed) {}

  // long: a file long enough to be noted by helpers beside the reading.
  std::string make(bool long_file) {
    static constexpr std::size_t kSizes[] = {0,      40,      600,       5'000,
                                             70'000, 400'000, 9'000'000, 10'000'000};
    std::size_t band = long_file ? 6 : pick(5);
    std::size_t target = kSizes[band] + pick(kSizes[band + 1] - kSizes[band] + 1);
    plain_ = pick(3) == 0;
    line_feeds_ = !plain_ && pick(12) == 0;
    // Long runs of plain lines with an odd one now and then: the way of
    // reading long files a stretch at a time gives way at each, and takes
    // on again after it.
    sparse_ = !line_feeds_ && target > 70'000 && pick(2) == 0;
    std::string text;
    while (text.size() < target) add_line(text);
    text.resize(target);
    if (!plain_ && pick(8) == 0 && !text.empty()) text[pick(text.size())] = 26;
    return text;
  }

  // A margin as typed, and its value as the run stores it: in single
  // precision.
  struct Margin {
    std::string text;
    double value;
  };
  Margin margin() {
    static const Margin kMargins[] = {{"0", 0},
                                      {"0", 0},
                                      {"1", 1},
                                      {"3", 3},
                                      {"5", 5},
                                      {"2.5", 2.5},
                                      {"3.5", 3.5},
                                      {"0.5", 0.5},
                                      {"-2.5", -2.5},
                                      {"-4", -4},
                                      {"40", 40},
                                      {"79", 79},
                                      {"80", 80},
                                      {"81", 81},
                                      {"254", 254},
                                      {"255", 255},
                                      {"256", 256},
                                      {"300", 300},
                                      {"510", 510},
                                      {"0.4", static_cast<double>(0.4f)},
                                      {"1E2", 100},
                                      {"&H10", 16},
                                      {"12ABC", 12},
                                      {"ABC", 0},
                                      {"40000", 40000},
                                      {"32767.5", 32767.5},
                                      {"-32768.5", -32768.5}};
    return kMargins[pick(std::size(kMargins))];
  }

 private:
  std::size_t pick(std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_);
  }

  void add_line(std::string& text) {
    if (sparse_) {
      add_sparse_line(text);
      return;
    }
    add_spaces(text);
    std::size_t length = line_length();
    std::size_t start = text.size();
    while (text.size() - start < length) {
      add_word(text);
      if (pick(3) != 0) add_spaces(text);
    }
    if (pick(3) == 0) add_spaces(text);
    add_line_end(text);
  }

  void add_sparse_line(std::string& text) {
    const bool odd = pick(3000) == 0;
    const bool was_plain = plain_;
    plain_ = !odd || pick(2) == 0;
    add_spaces(text);
    std::size_t length = odd && pick(2) == 0 ? 500 + pick(1'500) : pick(60);
    std::size_t start = text.size();
    while (text.size() - start < length) {
      add_word(text);
      if (pick(3) != 0) add_spaces(text);
    }
    add_line_end(text);
    plain_ = was_plain;
  }

  std::size_t line_length() {
    switch (pick(20)) {
      case 0:
        return 70 + pick(20);
      case 1:
        return 250 + pick(12);
      case 2:
        return 500 + pick(1'500);
      case 3:
        return 0;
      default:
        return pick(60);
    }
  }

  void add_spaces(std::string& text) {
    std::size_t count = pick(10) == 0 ? 20 + pick(100) : pick(4);
    text.append(count, ' ');
  }

  void add_word(std::string& text) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789.,;\"";
    std::size_t length = 1 + pick(9);
    for (std::size_t i = 0; i < length; ++i) {
      if (!plain_ && pick(12) == 0) {
        text += odd_byte();
      } else {
        text += kLetters[pick(kLetters.size())];
      }
    }
  }

  char odd_byte() {
    static constexpr unsigned char kOdd[] = {'\t', '\t', '\t', 0,  0,   7,   8,   11,  12,  27,
                                             28,   29,   30,   31, 127, 128, 200, 254, 255, 10};
    return static_cast<char>(kOdd[pick(std::size(kOdd))]);
  }

  void add_line_end(std::string& text) {
    if (line_feeds_) {
      text += '\n';
      return;
    }
    if (plain_) {
      text += "\r\n";
      return;
    }
    static constexpr std::string_view kEnds[] = {"\r\n", "\r\n", "\r\n",   "\r\n",     "\r",
                                                 "\n",   "\n\r", "\r\r\n", "\n\n\r\n", "\r\n\n"};
    text += kEnds[pick(std::size(kEnds))];
  }

  std::mt19937 random_;
  bool plain_ = false;
  bool line_feeds_ = false;
  bool sparse_ = false;
};

// Standard output to a regular file, as from a shell's redirection.
RunResult run_to_file(const TempDir& dir, const std::vector<std::string>& args) {
  int out = ::open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int pid = spawn_glem2(args, in_dir(dir), out, err);
  ::close(out);
  ::close(err);
  RunResult result;
  result.status = wait_for_status(pid, std::chrono::seconds(60)).value_or(-1);
  result.out = dir.read("stdout.txt");
  result.err = dir.read("stderr.txt");
  return result;
}

// Where two texts first differ, with some bytes around it.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto around = [&](const std::string& text) {
    std::size_t from = at < 40 ? 0 : at - 40;
    return testing::PrintToString(text.substr(from, 80));
  };
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at " + std::to_string(at) + "\n  got:  " + around(got) +
         "\n  want: " + around(want);
}

// Cases run in groups, each a test of its own, so that the groups go side
// by side; GLEM2_MODEL_CASES asks for more cases in each.
constexpr int kGroups = 6;

int cases_a_group() {
  const char* cases = std::getenv("GLEM2_MODEL_CASES");
  return cases != nullptr ? std::atoi(cases) : 10;
}

// The stream of a run around its raw lines: what comes before the first
// and what comes after the blanked row, from a run with nothing to read.
struct Screens {
  std::string before;
  std::string after;
};

Screens screens_around(const TempDir& dir, const std::vector<std::string>& args) {
  dir.write("in.txt", "");
  RunResult empty = run_glem2(args, in_dir(dir));
  const std::string blank_row = std::string(79, ' ') + "\r\n";
  std::size_t lines_at = empty.out.find(blank_row + "Finished!");
  EXPECT_NE(lines_at, std::string::npos) << empty.out;
  EXPECT_TRUE(lines_at >= 2 && empty.out.compare(lines_at - 2, 2, "\r\n") == 0)
      << "the work screen ends in column 1";
  if (lines_at == std::string::npos) return {};
  return {empty.out.substr(0, lines_at), empty.out.substr(lines_at + blank_row.size())};
}

// The run's status, its output file (none for NUL) and its standard output
// as the model has them.
void expect_as_modelled(const TempDir& dir, const RunResult& result, const Expected& expected,
                        const Screens& screens, bool to_nul) {
  ASSERT_EQ(result.status, expected.status) << result.err;
  if (to_nul) {
    ASSERT_FALSE(dir.exists("out.txt") || dir.exists("NUL"));
  } else {
    std::string file = dir.read("out.txt");
    ASSERT_TRUE(file == expected.file)
        << "the output file: " << first_difference(file, expected.file);
    std::filesystem::remove(dir / "out.txt");
  }
  std::string stream = screens.before + expected.lines + screens.after;
  ASSERT_TRUE(result.out == stream) << "standard output: " << first_difference(result.out, stream);
}

class Model : public testing::TestWithParam<int> {};

TEST_P(Model, RandomInputsComeOutAsTheRulesSay) {
  TempDir dir;
  const int cases = cases_a_group();
  for (int seed = GetParam() * cases + 1; seed <= (GetParam() + 1) * cases; ++seed) {
    InputMaker maker(static_cast<std::uint32_t>(seed));
    std::string input = maker.make(seed % 10 == 7);
    const InputMaker::Margin margin = maker.margin();
    // Now and then the output is NUL, which takes every line and keeps none.
    const bool to_nul = seed % 5 == 0;
    // and now and then the input comes through a pipe, read as it comes.
    const bool from_pipe = seed % 4 == 2;
    std::vector<std::string> args = {from_pipe ? "/dev/stdin" : "in.txt",
                                     to_nul ? "NUL" : "out.txt", margin.text};
    const Screens screens = screens_around(dir, args);
    dir.write("in.txt", input);
    RunOptions options = in_dir(dir);
    if (from_pipe) options.input = input;
    RunResult result = seed % 2 == 0 ? run_glem2(args, options) : run_to_file(dir, args);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(input.size()) +
                 " bytes, margin " + args[2] + (to_nul ? ", into NUL" : "") +
                 (from_pipe ? ", from a pipe" : "") +
                 (seed % 2 == 0 ? ", standard output to a pipe" : ", standard output to a file"));
    expect_as_modelled(dir, result, model_run(input, margin.value), screens, to_nul);
  }
}

// The same inputs on a disk that runs full somewhere in the output, made
// so by a file-size limit: the run stops at the line whose write meets the
// first block that does not fit, the screen shows up to that line, and the
// file keeps what the limit let in.
TEST_P(Model, ADiskThatRunsFullStopsWhereTheRulesSay) {
  TempDir dir;
  const int cases = cases_a_group();
  for (int seed = GetParam() * cases + 1; seed <= (GetParam() + 1) * cases; ++seed) {
    InputMaker maker(static_cast<std::uint32_t>(seed) + 1'000'000);
    std::string input = maker.make(seed % 10 == 7);
    const InputMaker::Margin margin = maker.margin();
    const std::size_t written = model_run(input, margin.value).file.size();
    // A limit whose failing block is written during the run, not at its end.
    if (written < 2 * kBlock) continue;
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    const std::size_t limit = random() % (written - kBlock - 1);
    const Expected expected = model_run(input, margin.value, limit);
    if (expected.file.size() == written) continue;
    std::vector<std::string> args = {"in.txt", "out.txt", margin.text};
    const Screens screens = screens_around(dir, args);
    dir.write("in.txt", input);
    RunOptions options = in_dir(dir);
    options.file_size_limit = limit;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(input.size()) +
                 " bytes, margin " + args[2] + ", " + std::to_string(limit) + " bytes to the file");
    expect_as_modelled(dir, run_glem2(args, options), expected, screens, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, Model, testing::Range(0, kGroups));

// Plain lines in stretches of a long file, given way to and taken on again
// around a line with a code and the over-length line, then a stretch of
// lines that end in LF alone, after which the file is read in order to its
// Ctrl-Z: to a file and into NUL, as the rules say.
TEST(Stretches, GiveWayAndTakeOnAgainAsTheRulesSay) {
  auto plain = [](std::size_t bytes, const std::string& word) {
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
      text += std::string(i % 5, ' ') + word + " " + std::to_string(i) + std::string(i % 3, ' ') +
              "\r\n";
    }
    return text;
  };
  std::string line_feeds;
  while (line_feeds.size() < 40'000) line_feeds += "  a line that ends in a line feed\n";
  const std::string input = plain(150'000, "one") + "a form \x0c feed\r\n" + plain(150'000, "two") +
                            std::string(100, 'x') + "\r\n" + plain(150'000, "three") + line_feeds +
                            "\r\n" + plain(150'000, "four") + "\x1a after the end\r\n";
  TempDir dir;
  for (const char* output : {"out.txt", "NUL"}) {
    SCOPED_TRACE(output);
    std::vector<std::string> args = {"in.txt", output, "4"};
    const Screens screens = screens_around(dir, args);
    dir.write("in.txt", input);
    expect_as_modelled(dir, run_glem2(args, in_dir(dir)), model_run(input, 4), screens,
                       std::string(output) == "NUL");
  }
}

// The over-length warning comes a few blocks after the block that does not
// fit, before the run looks at how far the writing has come (every 32
// blocks): what the run keeps from the warning on, and the lines held
// before it, show only as far as the failed block, whenever the writing
// thread meets it.
TEST(DiskFull, TheWarningAfterTheFailedBlockShowsNothingPastIt) {
  TempDir dir;
  const std::string line = "  some words of a line  \r\n";  // 23 bytes written with 3
  const std::size_t failing_block = 4 * 32 + 2;
  const std::size_t limit = failing_block * kBlock + 100;
  std::string input;
  while (input.size() / line.size() * 23 < (failing_block + 4) * kBlock) input += line;
  input += std::string(120, 'x') + "\r\n";
  while (input.size() < 200'000) input += line;
  std::vector<std::string> args = {"in.txt", "out.txt", "3"};
  const Screens screens = screens_around(dir, args);
  dir.write("in.txt", input);
  RunOptions options = in_dir(dir);
  options.file_size_limit = limit;
  expect_as_modelled(dir, run_glem2(args, options), model_run(input, 3, limit), screens, false);
}

// Lines of a long file go into the output many blocks at a time, each
// shown as if it went alone: a disk that runs full at any place of a
// block, among lines that end just at a block's end or run across two
// blocks' ends, stops the file and the screen where lines one by one would.
TEST(DiskFull, LinesTakenManyBlocksAtATimeStopWhereEachWouldAlone) {
  struct Shape {
    const char* name;
    std::string margin;
    std::string line;
  };
  // 125 bytes and CR LF with 1 of margin: four lines to a block; 509
  // bytes: a block each, so that many blocks' worth ends just at a block's
  // end. 498 bytes with 200 of margin: 700 bytes written, across one or two
  // blocks' ends. The long ones after the over-length warning of the first.
  const std::vector<Shape> shapes = {
      {"lines that end at a block's end", "1", "  " + std::string(125, 'a') + "   \r\n"},
      {"lines of a block each", "1", std::string(509, 'c') + "  \r\n"},
      {"lines across two blocks' ends", "200", std::string(498, 'b') + " \r\n"},
  };
  TempDir dir;
  for (const Shape& shape : shapes) {
    std::string input;
    while (input.size() < 400'000) input += shape.line;
    const int margin = std::stoi(shape.margin);
    for (std::size_t block : {1, 34, 37, 67, 70, 133, 300}) {
      for (std::size_t at : {0, 1, 255, 511}) {
        const std::size_t limit = block * kBlock + at;
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(limit) + " bytes to the file");
        std::vector<std::string> args = {"in.txt", "out.txt", shape.margin};
        const Screens screens = screens_around(dir, args);
        dir.write("in.txt", input);
        RunOptions options = in_dir(dir);
        options.file_size_limit = limit;
        expect_as_modelled(dir, run_glem2(args, options), model_run(input, margin, limit), screens,
                           false);
      }
    }
  }
}

}  // namespace
}  // namespace glem2::blackbox
