/*
 * Tests LineReader from opening a file to cutting its lines, against a fixture whose file system
 * takes files, devices, read sizes and failures from each test. Most tests open under number 1,
 * read, and compare lines or bare error numbers such as 62 for input past the end. Failure tests
 * also look at the table: a failed open must bind nothing, while a failed read must leave the file
 * open. A fixture serves one case unless the test closes number 1 before using it again.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include "base/checkpoint.h"
#include "support/param_names.h"
#include "support/read_line.h"
#include "support/scripted_keyboard.h"
#include "support/text_fixture.h"

namespace glem2 {
namespace {

// Every line of a file until the read that raises 62.
std::vector<std::string> lines_of(TextFixture& t, const std::string& content) {
  t.fs.add_file("/WORK/IN.TXT", content);
  // Number 1 stays bound on return, so a caller that comes again with the same fixture must close
  // it first, or the open raises 55.
  t.reader.open_for_reading("IN.TXT", 1);
  std::vector<std::string> lines;
  for (;;) {
    try {
      lines.push_back(read_line(t.reader, 1));
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), 62);
      EXPECT_EQ(error_of([&] { read_line(t.reader, 1); }), 62) << "62 again after the end";
      return lines;
    }
  }
}

using Lines = std::vector<std::string>;

struct LineCase {
  std::string content;
  Lines lines;
};

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, CutsLinesAtTheirEnds) {
  TextFixture t;
  EXPECT_EQ(lines_of(t, GetParam().content), GetParam().lines);
}

// Built by count, since a plain literal "\0" would convert to an empty string.
const std::string kNul(1, '\0');

// In "A\r\r\nB" the second CR is handed back after the first and ends an empty line together with
// its LF. A file of two NULs gives one empty line: the NULs are dropped but were read. Literals
// are split after \x1a because a hex escape would take a following B as one more digit.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReadLine,
    testing::Values(LineCase{"", {}}, LineCase{"\x1a", {}}, LineCase{"A\r\nB\r\n", {"A", "B"}},
                    LineCase{"A\r\nB", {"A", "B"}}, LineCase{"A\rB", {"A", "B"}},
                    LineCase{"A\r", {"A"}}, LineCase{"A\r\r\nB", {"A", "", "B"}},
                    LineCase{"\r\n", {""}}, LineCase{"A\nB\n", {"A\nB\n"}},
                    LineCase{"A\n\rB\r\n", {"A\n\rB"}}, LineCase{"A\n\n\r\nB", {"A\n\n\r\nB"}},
                    LineCase{"A\r\n\nB", {"A", "\nB"}},
                    LineCase{"A\r\n\x1a"
                             "B\r\n",
                             {"A"}},
                    LineCase{"A\x1a"
                             "B",
                             {"A"}},
                    LineCase{"A" + kNul + "B", {"AB"}}, LineCase{kNul + kNul + "\r\nX", {"", "X"}},
                    LineCase{kNul + kNul, {""}},
                    LineCase{"\t\f\",\x80\xff\r\n", {"\t\f\",\x80\xff"}}),
    [](const testing::TestParamInfo<LineCase>& info) {
      return readable_name(info.index, info.param.content);
    });

TEST(ReadLineBlocks, LongLinesAndACarriageReturnAtTheEndOfABlock) {
  TextFixture t;
  for (std::size_t length : {255u, 256u, 1000u, 32766u}) {
    EXPECT_EQ(lines_of(t, std::string(length, 'x') + "\r\n"), Lines{std::string(length, 'x')});
    t.writer.close_files({1});
  }
  // The CR is the 512th byte. With blocks of 512 its LF opens the next one, so the line cannot be
  // lent whole and gather has to swallow the LF across a refill; otherwise the second line would
  // be "\nb".
  std::string content = std::string(511, 'a') + "\r\nb";
  EXPECT_EQ(lines_of(t, content), (Lines{std::string(511, 'a'), "b"}));
  t.writer.close_files({1});
  // The same with the host handing the bytes over in small pieces.
  t.fs.read_sizes = {7, 1, 300};
  // The added text makes lone CRs end "b" and "c", and shows that a CR at the very end starts no
  // further, empty line.
  EXPECT_EQ(lines_of(t, content + "\rc\r"), (Lines{std::string(511, 'a'), "b", "c"}));
}

TEST(ReadLineBlocks, ALineOf32767CharactersRaises5) {
  TextFixture t;
  t.fs.add_file("/WORK/IN.TXT", std::string(40000, 'x'));
  t.reader.open_for_reading("IN.TXT", 1);
  EXPECT_EQ(error_of([&] { read_line(t.reader, 1); }), 5);
  EXPECT_NE(t.table.find(1), nullptr) << "the file stays open";
}

// 32766 characters are a line and 32767 are not, whichever way the bytes
// reach the line: in runs, one at a time after a NUL or a line feed, or
// from a host that hands over a byte per read.
TEST(ReadLineBlocks, TheLimitFallsBetween32766And32767Characters) {
  struct Way {
    std::string head;
    std::size_t read_size;
  };
  // A read size of 0 leaves the host's reads as they are; 1 makes it hand over a byte at a time,
  // so no line ever lies whole in the block.
  for (const Way& way :
       {Way{"", 0}, Way{std::string(1, '\0'), 0}, Way{"\n", 0}, Way{"", 1}, Way{"\n", 1}}) {
    for (std::size_t length : {32766u, 32767u}) {
      SCOPED_TRACE(testing::Message() << "head " << way.head.size() << " read size "
                                      << way.read_size << " length " << length);
      TextFixture t;
      if (way.read_size != 0) t.fs.read_sizes = {way.read_size};
      // A leading line feed is part of the line and takes the place of one x; a NUL is dropped and
      // takes none. For length 32766 that makes 32765 x's after a line feed and 32766 after a NUL.
      std::string text = way.head + std::string(length - (way.head == "\n"), 'x');
      t.fs.add_file("/WORK/IN.TXT", text + "\r\nnext\r\n");
      t.reader.open_for_reading("IN.TXT", 1);
      if (length == kLongestText) {
        EXPECT_EQ(error_of([&] { read_line(t.reader, 1); }), 5);
      } else {
        // The line feed is expected back in the line, the NUL is not.
        std::string kept = way.head == "\n" ? text : text.substr(way.head.size());
        EXPECT_EQ(read_line(t.reader, 1), kept);
      }
    }
  }
}

// Asks for attention at every checkpoint and for a break at the third.
class BreakAtTheThirdLook : public AttentionHandler {
 public:
  bool on_attention() override { return ++looks == 3; }
  int looks = 0;
};

// A line that never ends is read block by block; a break found between two
// blocks rises out of the read, with the file open where it stood.
TEST(ReadLineBlocks, ABreakRisesBetweenBlocksOfALineThatNeverEnds) {
  TextFixture t;
  // The NULs add nothing to the line, so its length limit cannot end the read before the third
  // checkpoint does.
  t.fs.add_file("/WORK/IN.TXT", std::string(100000, '\0') + "end\r\n");
  t.reader.open_for_reading("IN.TXT", 1);
  BreakAtTheThirdLook looker;
  set_attention_handler(&looker);
  hold_breaks(false);  // a run before may have left the breaks held
  g_attention.store(attention::kRefresh);
  EXPECT_THROW(read_line(t.reader, 1), BreakRaised);
  EXPECT_EQ(looker.looks, 3);
  // The flag and the handler are global while looker is local: both are put back here so that the
  // read below is not broken off and nothing calls looker after the test.
  g_attention.store(0);
  set_attention_handler(nullptr);
  EXPECT_NE(t.table.find(1), nullptr) << "the file stays open";
  // The line starts empty again, but the blocks passed before the break held only NULs, so nothing
  // of the text is lost.
  EXPECT_EQ(read_line(t.reader, 1), "end") << "the read goes on where it stood";
}

TEST(OpenForReading, FailuresOfTheOpen) {
  struct Case {
    std::string name;
    host::Cause cause;
    int error;
  };
  // kNone marks the cases where the name alone brings the error. HANDLES.TXT gives 53, as a
  // missing file does, because open_for_reading_error has no case for kNoHandles.
  for (const Case& c : std::vector<Case>{
           {"MISSING.TXT", host::Cause::kNone, 53},
           {"NODIR\\A.TXT", host::Cause::kNone, 76},
           {"LOCKED.TXT", host::Cause::kLocked, 70},
           {"DENIED.TXT", host::Cause::kAccessDenied, 75},
           {"HANDLES.TXT", host::Cause::kNoHandles, 53},
           {"SUB", host::Cause::kNone, 75},
           {"", host::Cause::kNone, 52},
           {"*.TXT", host::Cause::kNone, 64},
           {"A?.TXT", host::Cause::kNone, 64},
           {"A;B", host::Cause::kNone, 64},
           {"A+B", host::Cause::kNone, 64},
           {"Q:A.TXT", host::Cause::kNone, 68},
           {"SCRN:", host::Cause::kNone, 54},
           {"CONS:", host::Cause::kNone, 54},
           {"LPT1:", host::Cause::kNone, 54},
           {"PIPE:", host::Cause::kNone, 68},
       }) {
    TextFixture t;
    t.fs.add_directory("/WORK/SUB");
    for (std::string file : {"LOCKED.TXT", "DENIED.TXT", "HANDLES.TXT"}) {
      t.fs.add_file("/WORK/" + file, "x");
      // All three files get the cause of the case, though at most one of them is the file it
      // opens.
      t.fs.fail_open["/WORK/" + file] = c.cause;
    }
    EXPECT_EQ(error_of([&] { t.reader.open_for_reading(c.name, 1); }), c.error) << c.name;
    EXPECT_EQ(t.table.find(1), nullptr) << "nothing is bound after a failed open";
    // A handle the host gave out before the open failed must have been closed again.
    EXPECT_EQ(t.fs.open_handles(), 0);
  }
}

TEST(OpenForReading, FileNumbersAreChecked) {
  TextFixture t;
  t.fs.add_file("/WORK/A.TXT", "x");
  // 0 and 256 lie just outside the range of 1 to 255.
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("A.TXT", 0); }), 52);
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("A.TXT", 256); }), 52);
  t.reader.open_for_reading("A.TXT", 1);
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("A.TXT", 1); }), 55);
  // 3 is within the range but not bound, which raises the same 52 from the table's get.
  EXPECT_EQ(error_of([&] { read_line(t.reader, 3); }), 52);
}

TEST(OpenForReading, FindsNamesWithoutRegardToCaseThroughDirectories) {
  TextFixture t;
  t.fs.add_directory("/data");
  t.fs.add_file("/data/notes.txt", "hello\r\n");
  t.fs.add_file("/WORK/abcdefgh.ijk", "eight three\r\n");
  t.reader.open_for_reading("..\\DATA\\NOTES.TXT", 1);
  EXPECT_EQ(read_line(t.reader, 1), "hello");
  t.reader.open_for_reading("/data/notes.txt", 2);
  EXPECT_EQ(read_line(t.reader, 2), "hello");
  // A name without a dot is cut to eight characters and three of extension: "abcdefgh" and "ijk"
  // are kept, "LMNO" is dropped, and case does not count.
  t.reader.open_for_reading("abcdefghijkLMNO", 3);
  EXPECT_EQ(read_line(t.reader, 3), "eight three");
}

TEST(OpenForReading, CharacterDevicesReadRawWithCtrlZAsData) {
  TextFixture t;
  t.fs.add_char_device("/dev/tty9",
                       "a\x1a"
                       "b\r\n");
  t.fs.add_directory("/dev");
  t.reader.open_for_reading("/DEV/TTY9", 1);
  EXPECT_EQ(t.fs.set_raw_calls, 1);
  // The Ctrl-Z that would end a disk file is an ordinary character here.
  EXPECT_EQ(read_line(t.reader, 1),
            "a\x1a"
            "b");
  EXPECT_TRUE(t.table.get(1).char_device);
  // With a buffer of one byte, a read takes no more from the device than the line needs.
  EXPECT_EQ(t.table.get(1).buffer.size(), 1u);
  t.fs.fail_set_raw = host::Cause::kMediumError;
  // The device itself opens, but failing to set it raw fails the whole open, and number 2 stays
  // free.
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("/DEV/TTY9", 2); }), 57);
  EXPECT_EQ(t.table.find(2), nullptr);
}

TEST(OpenForReading, ReservedNamesOpenDevices) {
  TextFixture t;
  t.fs.add_directory("/dev");
  t.fs.add_char_device("/dev/null");
  t.reader.open_for_reading("NUL", 1);
  EXPECT_TRUE(t.table.get(1).char_device);
  // The null device has nothing to give, so the first read already meets the end.
  EXPECT_EQ(error_of([&] { read_line(t.reader, 1); }), 62);
  // An extension does not stop the name from being reserved, but the directory before it must
  // still exist, as the next case shows.
  t.reader.open_for_reading("nul.txt", 2);
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("NODIR\\NUL", 3); }), 76);
}

TEST(ReadFromKeyboard, KybdLinesEndAtEnterAndNeverAtAnEnd) {
  TextFixture t;
  // Line feed and Ctrl-Z are text from the keyboard. The second CR ends its line because the
  // Ctrl-Z stands between it and the line feed; straight after the line feed it would be text too.
  t.keyboard = ScriptedKeyboard("one\rtwo\n\x1a\rthree");
  t.reader.open_for_reading("KYBD:", 1);
  EXPECT_EQ(read_line(t.reader, 1), "one");
  EXPECT_EQ(read_line(t.reader, 1), "two\n\x1a");
}

TEST(ReadFailures, MapToTheirErrorsAndLeaveTheFileOpen) {
  struct Case {
    host::Cause cause;
    bool char_device;
    int error;
  };
  // kLocked and kAccessDenied come twice, since a character device turns both into 57.
  // kMediumError has no case among the shared failures and reaches 57 through read_error's
  // fallback.
  for (const Case& c : std::vector<Case>{
           {host::Cause::kLocked, false, 70},
           {host::Cause::kAccessDenied, false, 75},
           {host::Cause::kOther, false, 75},
           {host::Cause::kLocked, true, 57},
           {host::Cause::kAccessDenied, true, 57},
           {host::Cause::kNotReady, false, 71},
           {host::Cause::kUnknownMedia, false, 72},
           {host::Cause::kMediumError, false, 57},
       }) {
    TextFixture t;
    t.fs.add_directory("/dev");
    if (c.char_device) {
      t.fs.add_char_device("/dev/port", "x");
    } else {
      t.fs.add_file("/dev/port", "x");
    }
    t.reader.open_for_reading("/dev/port", 1);
    // Set after the open, so that the read is what meets the failure.
    t.fs.fail_read["/dev/port"] = c.cause;
    EXPECT_EQ(error_of([&] { read_line(t.reader, 1); }), c.error);
    EXPECT_NE(t.table.find(1), nullptr);
  }
}

TEST(ReadLineModes, AFileOpenedForWritingRaises62) {
  TextFixture t;
  t.writer.create_for_writing("OUT.TXT", 2);
  // The number is bound, so the table finds it; the file's mode is what raises 62 rather than 52.
  EXPECT_EQ(error_of([&] { read_line(t.reader, 2); }), 62);
}

}  // namespace
}  // namespace glem2
