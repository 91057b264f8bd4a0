// The run order through the real binary, with standard output captured, so
// the screens come out in stream mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Conversion, NoWordsGivesTheUsageScreenInStreamMode) {
  TempDir dir;
  RunResult result = run_glem2({}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string want;
  for (int i = 0; i < 9 + 5; ++i) want += "\r\n";
  want += std::string(33, ' ') + "GLEM Version 2\r\n\r\n";
  for (std::string line :
       {std::string(26, ' ') + "Use command line arguments,",
        std::string(19, ' ') + "GLEM2 FILENAME.IN [FILENAME.OUT] [margin]",
        std::string(15, ' ') + "If not specifed the out file will be FILEOUT.TXT,",
        std::string(22, ' ') + "and there will be no left margin.",
        std::string(13, ' ') + "WARNING! The outfile will write over an existing file",
        std::string(21, ' ') + "with the same name with NO warning."}) {
    want += line + "\r\n";
  }
  want += "\r\n" + std::string(33, ' ') + "DUBO Software\r\n";
  want += std::string(18, ' ') + "P.O. Box 117, Quill Flats, Zedland, 00917\r\n";
  want += std::string(18, ' ') + "Hollow Lantern Exchange,   (000) 555-0142\r\n";
  // The frame: corners with line ends, then 14 rows of sides run together,
  // until the bar no longer fits the stream column and starts a new line.
  want += "\xC9\r\n\xBB\r\n\xC8\xBC";
  for (int i = 0; i < 14; ++i) want += "\xBA\xBA";
  want += "\r\n" + std::string(71, '\xCD') + "\r\n" + std::string(71, '\xCD');
  EXPECT_EQ(result.out, want);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Conversion, StripsSpacesAndPutsTheMarginInFront) {
  TempDir dir;
  dir.write("in.txt", "  a\r\nb  \r\n   \r\n\tx \r\n" + std::string(100, ' ') + "\r\nlast");
  RunResult result = run_glem2({"in.txt", "out.txt", "3"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("out.txt"), "   a\r\n   b\r\n   \r\n   \tx\r\n   \r\n   last\r\n");
  EXPECT_NE(result.out.find("IN.TXT\r\nOUT.TXT\r\n3\r\n\r\n"), std::string::npos)
      << "the slot echo";
  EXPECT_NE(result.out.find("Glemming blanks space from IN.TXT\r\n"), std::string::npos);
  EXPECT_NE(result.out.find("Finished!\r\n\a"), std::string::npos);
}

TEST(Conversion, TheDefaultOutputReplacesAnExistingFile) {
  TempDir dir;
  dir.write("IN.TXT", "x\r\n");
  dir.write("FILEOUT.TXT", std::string(10000, 'o'));
  EXPECT_EQ(run_glem2({"in.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("FILEOUT.TXT"), "x\r\n");
}

TEST(Conversion, AMissingInputCreatesNoOutput) {
  TempDir dir;
  RunResult result = run_glem2({"nothere.txt", "out.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 53);
  EXPECT_EQ(result.err, "glem2: nothere.txt: File not found\n");
  EXPECT_FALSE(dir.exists("out.txt"));
  EXPECT_FALSE(dir.exists("OUT.TXT"));
  EXPECT_NE(result.out.find("Finished!"), std::string::npos);
}

TEST(Conversion, AnEmptyInputGivesAnEmptyOutput) {
  TempDir dir;
  dir.write("in.txt", "");
  dir.write("out.txt", "old contents");
  EXPECT_EQ(run_glem2({"in.txt", "out.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("out.txt"), "");
}

TEST(Conversion, AMarginThatFailsEndsBeforeTheWorkScreen) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  for (auto [margin, status] : std::vector<std::pair<std::string, int>>{
           {"2.5%", 13}, {"40000%", 13}, {"1E39", 6}, {"1E400", 6}}) {
    RunResult result = run_glem2({"in.txt", "out.txt", margin}, in_dir(dir));
    EXPECT_EQ(result.status, status) << margin;
    EXPECT_EQ(result.out.find("Glemming"), std::string::npos) << "no work screen";
    EXPECT_NE(result.out.find("Finished!"), std::string::npos);
    EXPECT_FALSE(dir.exists("out.txt"));
  }
}

TEST(Conversion, TheMarginDecidesSpacesAndTheWarning) {
  struct Case {
    std::string margin;
    std::size_t length;  // of the one clean line
    std::string spaces;
    bool warns;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"0.4", 79, "", false, 0},
           {"0.4", 80, "", true, 0},
           {"2.5", 77, "  ", false, 0},
           {"2.5", 78, "  ", true, 0},
           {"5", 75, "     ", false, 0},
           {"5", 76, "     ", true, 0},
           {"40000", 1, "", true, 6},
       }) {
    TempDir dir;
    dir.write("in.txt", "  " + std::string(c.length, 'z') + "  \r\n");
    RunResult result = run_glem2({"in.txt", "out.txt", c.margin}, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.margin;
    EXPECT_EQ(count(result.out, "WARNING!, Line length greater than 80 detected."), c.warns ? 1 : 0)
        << c.margin << " " << c.length;
    EXPECT_EQ(count(result.out, "\a"), c.warns ? 2 : 1);
    std::string want = c.status == 0 ? c.spaces + std::string(c.length, 'z') + "\r\n" : "";
    EXPECT_EQ(dir.read("out.txt"), want);
  }
}

TEST(Conversion, TheWarningComesOnce) {
  TempDir dir;
  std::string content;
  for (int i = 0; i < 5; ++i) content += std::string(90, 'w') + "\r\n";
  dir.write("in.txt", content);
  RunResult result = run_glem2({"in.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(count(result.out, "WARNING!"), 1);
  EXPECT_EQ(count(result.out, "\a"), 2);
  EXPECT_EQ(dir.read("FILEOUT.TXT"), content);
}

TEST(Conversion, TheSameFileAsInputAndOutputIsLeftAlone) {
  TempDir dir;
  dir.write("in.txt", "precious\r\n");
  std::filesystem::create_symlink("in.txt", dir / "link.txt");
  std::filesystem::create_hard_link(dir / "in.txt", dir / "hard.txt");
  for (std::string output : {"in.txt", "IN.TXT", ".\\in.txt", "link.txt", "hard.txt"}) {
    RunResult result = run_glem2({"in.txt", output}, in_dir(dir));
    EXPECT_EQ(result.status, 55) << output;
    EXPECT_EQ(result.err, "glem2: " + output + ": File already open\n");
    EXPECT_EQ(dir.read("in.txt"), "precious\r\n") << output;
  }
}

TEST(Conversion, ALongLineAndBinaryBytesPassThrough) {
  TempDir dir;
  std::string binary;
  for (int c = 1; c < 256; ++c) {
    if (c != '\r' && c != '\n' && c != 26 && c != ' ') binary += static_cast<char>(c);
  }
  std::string long_line(20000, 'L');
  dir.write("in.txt", binary + "\r\n" + long_line + "\r\n");
  EXPECT_EQ(run_glem2({"in.txt", "out.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("out.txt"), binary + "\r\n" + long_line + "\r\n");
}

TEST(Conversion, TwelveWordsAndPunctuation) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  RunResult result = run_glem2(
      {"in.txt", "out.txt", "1", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("out.txt"), " x\r\n");
  EXPECT_NE(result.out.find("IN.TXT\r\nOUT.TXT\r\n1\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"),
            std::string::npos);
  EXPECT_EQ(result.out.find("10\r\n"), std::string::npos);
}

// The shell has split the words: a quoted argument is one word, its spaces
// at either end dropped and those inside kept.
TEST(Conversion, EachArgumentIsOneWord) {
  TempDir dir;
  dir.write("in.txt", "  x\r\n");
  dir.write("notes", "kept");
  RunResult result = run_glem2({"in.txt", "notes backup.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 64);
  EXPECT_EQ(dir.read("notes"), "kept");
  EXPECT_FALSE(dir.exists("NOTES"));
  EXPECT_EQ(run_glem2({"in.txt ", "my file", " 3 "}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("my file"), "   x\r\n");
  EXPECT_EQ(run_glem2({"in.txt", " \t ", "out.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("out.txt"), "x\r\n") << "no word for the blank argument";
}

TEST(Conversion, TheStreamGoesOutWhileTheInputWaits) {
  TempDir dir;
  LiveInput input(dir);
  Glem2Process glem2({"in.fif", "out.txt"}, in_dir(dir));
  input.send("  first  \r\n");
  EXPECT_TRUE(glem2.wait_for_output("  first  ")) << "shown before the next line comes";
  input.send("second\r\n");
  EXPECT_TRUE(glem2.wait_for_output("second"));
  input.close();
  RunResult result = glem2.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("out.txt"), "first\r\nsecond\r\n");
}

// The tag at the start of line number line of the input below.
std::string line_tag(std::size_t line) {
  std::string tag = std::to_string(10000 + line);
  tag.insert(tag.begin(), 'L');
  return tag;
}

// Lines of a tag and some x's, with spaces at both edges, and where the
// output of each ends.
struct TaggedInput {
  std::string text;
  std::vector<std::size_t> ends;
};

TaggedInput tagged_input(std::size_t lines, std::string (*tag)(std::size_t)) {
  TaggedInput input;
  std::size_t written = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string text = tag(i) + std::string(20 + i % 40, 'x');
    input.text += "  " + text + " \r\n";
    written += text.size() + 2;
    input.ends.push_back(written);
  }
  return input;
}

// A run whose output meets the file-size limit, as a full disk; the line
// during which the block that the limit cuts was handed over.
RunResult run_to_limit(TempDir& dir, std::size_t limit, const TaggedInput& input,
                       std::size_t& line) {
  RunOptions options = in_dir(dir);
  options.file_size_limit = limit;
  RunResult result = run_glem2({"in.txt", "out.txt"}, options);
  EXPECT_EQ(result.status, 61);
  EXPECT_EQ(result.err, "glem2: out.txt: Disk full (File too large)\n");
  EXPECT_EQ(dir.read("out.txt").size(), limit);
  // The block that the limit cuts is written once its last byte is
  // followed by one more.
  std::size_t block_end = (limit / 512 + 1) * 512;
  line = 0;
  while (input.ends[line] <= block_end) ++line;
  return result;
}

// The output is written behind the run, yet a block that fails stops the
// run at the line during which it fell, as if it had been written at once:
// nothing of a later line is shown, and the file keeps what it took.
TEST(Conversion, AFailingBlockStopsTheRunAtItsOwnLine) {
  TempDir dir;
  TaggedInput input = tagged_input(400, line_tag);
  dir.write("in.txt", input.text);
  for (std::size_t limit : {4096u + 100u, 8192u, 15000u}) {
    SCOPED_TRACE(limit);
    std::size_t line;
    RunResult result = run_to_limit(dir, limit, input, line);
    EXPECT_EQ(count(result.out, line_tag(line)), 1);
    EXPECT_EQ(count(result.out, line_tag(line + 1)), 0);
    EXPECT_EQ(count(result.out, "Finished!"), 1);
  }
}

// A tag of one width for every line of a long input, so that no tag is
// found inside another.
std::string wide_tag(std::size_t line) {
  return "<" + std::to_string(1000000 + line) + ">";
}

// The same for a long file, whose blocks are noted beside the reading and
// whose raw lines are printed apart from the run: the run still stops at
// the line of the failing block, and nothing of a later line is shown.
TEST(Conversion, AFailingBlockOfALongFileStopsTheRunAtItsOwnLine) {
  TempDir dir;
  TaggedInput input = tagged_input(240000, wide_tag);
  ASSERT_GT(input.text.size(), 8u * 1024 * 1024) << "long enough for the helpers";
  dir.write("in.txt", input.text);
  for (std::size_t limit : {3000000u + 100u, 8000000u}) {
    SCOPED_TRACE(limit);
    std::size_t line;
    RunResult result = run_to_limit(dir, limit, input, line);
    EXPECT_EQ(count(result.out, wide_tag(line - 1)), 1);
    EXPECT_EQ(count(result.out, wide_tag(line)), 1);
    EXPECT_EQ(count(result.out, wide_tag(line + 1)), 0);
    EXPECT_EQ(count(result.out, "Finished!"), 1);
    EXPECT_LT(result.out.find(wide_tag(line)), result.out.find("Finished!"))
        << "every line shows before the finish screen";
  }
}

}  // namespace
}  // namespace glem2::blackbox
