/*
 * Drives the output side of the text files through a fixture whose host file system records
 * contents, write calls and open handles and can be told to fail at a given path. Each test builds
 * its own fixture, binds an output to a number, writes to that number, then checks the bytes that
 * arrived, the number of host calls or the error number that rose. Disk output waits in a block
 * buffer until a block is pushed out or the file is closed, so the order of write, check and close
 * matters: tests of final contents close first, tests of timing look in between.
 */
#include "text/line_writer.h"

#include <gtest/gtest.h>

#include "screen/stream_screen.h"
#include "support/text_fixture.h"

namespace glem2 {
namespace {

// A count below 1 gives no spaces, one below the file's width is taken as it is, and a larger one
// is reduced modulo the width. A disk file's width is 255 here, so 255 and 510 give 0, 300 gives
// 45, and 32767 gives 127, since 128 times 255 is 32640.
TEST(WriteSpaces, CountsModuloTheWidth) {
  for (auto [n, spaces] : std::vector<std::pair<int, std::size_t>>{{-32768, 0},
                                                                   {-1, 0},
                                                                   {0, 0},
                                                                   {5, 5},
                                                                   {79, 79},
                                                                   {80, 80},
                                                                   {254, 254},
                                                                   {255, 0},
                                                                   {256, 1},
                                                                   {300, 45},
                                                                   {510, 0},
                                                                   {32767, 127}}) {
    TextFixture t;
    t.writer.create_for_writing("OUT.TXT", 2);
    t.writer.write_spaces(2, n);
    t.writer.write_text(2, "", false);
    t.writer.write_text(2, "ABC", true);
    // Number 1 was not opened in this test; closing an unbound number is no error, so the pair can
    // be closed together.
    t.writer.close_files({1, 2});
    EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), std::string(spaces, ' ') + "ABC\r\n") << n;
  }
}

// The check that starts a new line before a text that does not fit is made only for files narrower
// than the disk width. These 302 bytes pass the 255 columns untouched, and the line end characters
// inside the text go out as data.
TEST(WriteText, LongLinesGetNoLineEndOfTheirOwn) {
  TextFixture t;
  t.writer.create_for_writing("OUT.TXT", 2);
  std::string line = std::string(300, 'x') + "\n\r";
  t.writer.write_text(2, line, true);
  t.writer.close_files({2});
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), line + "\r\n");
}

// Creating over an existing file does not cut it. The cut waits for the first block write, here
// the one made by the close, because the 100 bytes of the line fit in the buffer.
TEST(BlockWrites, AnExistingFileIsReplacedAtTheFirstBlockOnly) {
  TextFixture t;
  t.fs.add_file("/WORK/OUT.TXT", std::string(10000, 'o'));
  t.writer.create_for_writing("OUT.TXT", 2);
  t.writer.write_text(2, std::string(98, 'n'), true);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT").size(), 10000u) << "old contents stay until a block";
  EXPECT_EQ(t.fs.writes, 0);
  t.writer.close_files({1, 2});
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), std::string(98, 'n') + "\r\n");
}

TEST(BlockWrites, BlocksOf512GoOutWhenThe513thByteArrives) {
  TextFixture t;
  t.writer.create_for_writing("OUT.TXT", 2);
  // 510 bytes and the CR LF fill the block to exactly 512. A full block stays in the buffer until
  // another byte needs room, hence no write yet.
  t.writer.write_text(2, std::string(510, 'a'), true);
  EXPECT_EQ(t.fs.writes, 0);
  t.writer.write_text(2, "b", false);
  EXPECT_EQ(t.fs.writes, 1);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT").size(), 512u);
  // The block holds one byte, so 511 of these complete it and it is written when the remaining 512
  // need room. Those 512 fill the buffer exactly and wait for the close, which makes the third
  // write.
  t.writer.write_text(2, std::string(1023, 'c'), false);
  EXPECT_EQ(t.fs.writes, 2);
  t.writer.close_files({2});
  EXPECT_EQ(t.fs.writes, 3);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT").size(), 512u + 1024u);
}

// With nothing buffered the close still goes through the block write, which cuts the file before
// it finds that there are no bytes to send. Without that order an empty output would keep its old
// contents.
TEST(BlockWrites, AnEmptyOutputIsCutToNothingAtTheClose) {
  TextFixture t;
  t.fs.add_file("/WORK/OUT.TXT", "old contents");
  t.writer.create_for_writing("OUT.TXT", 2);
  t.writer.close_files({1, 2});
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), "");
  EXPECT_EQ(t.fs.truncations, 1);
}

TEST(CloseFiles, LastNumberFirstAndUnboundNumbersPassedOver) {
  TextFixture t;
  t.writer.close_files({1, 2});
  t.fs.add_file("/WORK/IN.TXT", "x");
  t.reader.open_for_reading("IN.TXT", 1);
  t.writer.create_for_writing("OUT.TXT", 2);
  t.writer.write_text(2, "kept", false);
  // The failure is in the host's close, after the buffer was written out, which is why the four
  // bytes are found in the file below.
  t.fs.fail_close["/WORK/OUT.TXT"] = host::Cause::kMediumError;
  EXPECT_EQ(error_of([&] { t.writer.close_files({1, 2}); }), 57);
  EXPECT_EQ(t.table.find(2), nullptr) << "closed and freed although it failed";
  EXPECT_NE(t.table.find(1), nullptr) << "what comes after it stays open";
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), "kept");
  // Number 2 is unbound by now and is passed over, so this second call gets to number 1 and closes
  // it.
  t.writer.close_files({1, 2});
  EXPECT_EQ(t.fs.open_handles(), 0);
}

TEST(CreateForWriting, TheSameFileUnderAnyNameIsAlreadyOpen) {
  TextFixture t;
  t.fs.add_file("/WORK/in.txt", "input\r\n");
  // The link has a different name, so comparing normalized names does not find it; the identity of
  // the host file does.
  t.fs.add_link("/WORK/link.txt", "/WORK/in.txt");
  t.reader.open_for_reading("IN.TXT", 1);
  for (std::string name : {"IN.TXT", ".\\IN.TXT", "in.txt", "C:\\WORK\\IN.TXT", "LINK.TXT"}) {
    EXPECT_EQ(error_of([&] { t.writer.create_for_writing(name, 2); }), 55) << name;
  }
  EXPECT_EQ(t.fs.content("/WORK/in.txt"), "input\r\n");
  // The refusal comes before anything is cut or written, so the input that is being read keeps its
  // contents.
  EXPECT_EQ(t.fs.writes + t.fs.truncations, 0);
}

// A new file takes the typed spelling of its last component when that differs from the normalized
// name only in case. The directory part comes from the resolved path: SUB/OUT.TXT finds the
// existing sub and makes Out.txt in it.
TEST(CreateForWriting, TakesTheTypedSpellingForANewFile) {
  TextFixture t;
  t.writer.set_typed_name("sub/Out.txt");
  t.fs.add_directory("/WORK/sub");
  t.writer.create_for_writing("SUB/OUT.TXT", 2);
  t.writer.close_files({2});
  EXPECT_TRUE(t.fs.exists("/WORK/sub/Out.txt"));
  t.writer.set_typed_name("");
  t.writer.create_for_writing("FILEOUT.TXT", 3);
  t.writer.close_files({3});
  EXPECT_TRUE(t.fs.exists("/WORK/FILEOUT.TXT"));
}

TEST(CreateForWriting, FailuresOfTheCreation) {
  using host::Cause;
  // The map named by where decides which host step fails, opening or creating; a null one stands
  // for the file that vanishes between the two.
  struct Case {
    bool exists;
    std::map<std::string, Cause>* where;
    Cause cause;
    int error;
  };
  // The cases point into the maps of the fixture, so the list is built anew for each one; the
  // bound must equal the number of rows. The step counts as well as the cause: a locked file gives
  // 70 when an existing file is opened but 75 when a file is created.
  for (int i = 0; i < 10; ++i) {
    TextFixture t;
    std::vector<Case> cases = {
        {true, &t.fs.fail_open, Cause::kLocked, 70},
        {true, &t.fs.fail_open, Cause::kAccessDenied, 75},
        {true, &t.fs.fail_open, Cause::kNoHandles, 67},
        {false, &t.fs.fail_create, Cause::kDirectoryFull, 67},
        {false, &t.fs.fail_create, Cause::kAccessDenied, 75},
        {false, &t.fs.fail_create, Cause::kNoHandles, 67},
        {false, &t.fs.fail_open, Cause::kNoHandles, 67},
        {false, &t.fs.fail_open, Cause::kAccessDenied, 75},
        {false, nullptr, Cause::kNone, 53},
        {false, &t.fs.fail_create, Cause::kLocked, 75},
    };
    const Case& c = cases[static_cast<std::size_t>(i)];
    if (c.exists) t.fs.add_file("/WORK/OUT.TXT", "old");
    if (c.where != nullptr) {
      (*c.where)["/WORK/OUT.TXT"] = c.cause;
    } else {
      // The creation succeeds and the open that follows finds nothing, which gives 53.
      t.fs.vanish_after_create.insert("/WORK/OUT.TXT");
    }
    EXPECT_EQ(error_of([&] { t.writer.create_for_writing("OUT.TXT", 2); }), c.error) << i;
    EXPECT_EQ(t.table.find(2), nullptr);
    if (c.exists) {
      EXPECT_EQ(t.fs.content("/WORK/OUT.TXT"), "old");
    }
  }
  TextFixture t;
  t.fs.add_directory("/WORK/DIR");
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("NODIR\\OUT.TXT", 2); }), 76);
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("DIR", 2); }), 75);
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("KYBD:", 2); }), 54);
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("PIPE:", 2); }), 68);
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("LPT1:X", 2); }), 64);
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("COM1:FAST", 2); }), 64);
}

// The error depends on the cause and on whether the file is a character device: kLocked is 70 on a
// disk file and 57 on a device. Unlike a full medium, these causes leave the file bound and
// usable.
TEST(WriteFailures, EachCauseGivesItsErrorAndLeavesTheFileAsTheTableSays) {
  using host::Cause;
  struct Case {
    Cause cause;
    bool char_device;
    int error;
  };
  for (const Case& c : std::vector<Case>{
           {Cause::kLocked, false, 70},
           {Cause::kAccessDenied, false, 75},
           {Cause::kLocked, true, 57},
           {Cause::kNotReady, false, 71},
           {Cause::kWriteProtected, false, 70},
           {Cause::kUnknownMedia, false, 72},
           {Cause::kMediumError, false, 57},
           {Cause::kDeviceNotReady, true, 24},
           {Cause::kDeviceFault, true, 25},
           {Cause::kOutOfPaper, true, 27},
           {Cause::kNoSuchUnit, true, 68},
       }) {
    TextFixture t;
    t.fs.add_directory("/dev");
    if (c.char_device) {
      t.fs.add_char_device("/dev/out");
    } else {
      t.fs.add_file("/dev/out", "");
    }
    t.writer.create_for_writing("/dev/out", 2);
    // Set after the creation, so that the failure is met by a write and not by the open.
    t.fs.fail_write["/dev/out"] = c.cause;
    int error = error_of([&] {
      // A device fails at the first call, since it has no buffer. On disk the lines are 12 bytes
      // long: 42 of them make 504, and the 43rd crosses the block's end and meets the error, so
      // 100 lines are more than enough.
      for (int i = 0; i < 100; ++i) t.writer.write_text(2, "0123456789", true);
    });
    EXPECT_EQ(error, c.error);
    EXPECT_NE(t.table.find(2), nullptr) << "stays open";
    t.fs.fail_write.clear();
    t.writer.write_text(2, "after", false);
    t.writer.close_files({2});
    // The buffer is emptied before the write is tried, so the bytes of a failed block are not sent
    // again and the next text starts the contents.
    EXPECT_EQ(t.fs.content("/dev/out").substr(0, 5), "after") << "the failed block is lost";
  }
}

TEST(WriteFailures, AFullMediumClosesTheFileAtOnce) {
  TextFixture t;
  // The first block takes 512 of the 700 bytes and the second gets only 188 of its 512 out. That
  // short count is what raises the disk full error, closes the handle and frees the number.
  t.fs.medium_room = 700;
  t.writer.create_for_writing("OUT.TXT", 2);
  int error = error_of([&] {
    for (int i = 0; i < 100; ++i) t.writer.write_text(2, std::string(98, 'x'), true);
  });
  EXPECT_EQ(error, 61);
  EXPECT_EQ(t.table.find(2), nullptr);
  EXPECT_EQ(t.fs.open_handles(), 0);
  EXPECT_EQ(t.fs.content("/WORK/OUT.TXT").size(), 700u) << "what the medium took stays";
  t.writer.close_files({1, 2});
}

// The 100 bytes do not reach the host until the close. The short write has already closed and
// released the file when the error gets back to the close, which looks the number up again so as
// not to close the handle twice.
TEST(WriteFailures, AFullMediumAtTheCloseStillFreesTheFile) {
  TextFixture t;
  t.fs.medium_room = 10;
  t.writer.create_for_writing("OUT.TXT", 2);
  t.writer.write_text(2, std::string(98, 'x'), true);
  EXPECT_EQ(error_of([&] { t.writer.close_files({1, 2}); }), 61);
  EXPECT_EQ(t.table.find(2), nullptr);
  EXPECT_EQ(t.fs.open_handles(), 0);
}

TEST(WriteFailures, ABlockWrittenBehindThatFailsStillLetsTheCloseFreeTheFile) {
  for (host::Cause cause : {host::Cause::kMediumError, host::Cause::kAccessDenied}) {
    TextFixture t;
    t.writer.create_for_writing("OUT.TXT", 2);
    t.writer.allow_late_writes();
    for (int i = 0; i < 20; ++i) t.writer.write_text(2, std::string(98, 'x'), true);
    ASSERT_GT(t.late.hand_overs, 0);
    // Set once blocks have been handed over. The close first waits for those and then writes the
    // last partial block, and the error may rise from either, so the test asks only that there is
    // one.
    t.fs.fail_write["/WORK/OUT.TXT"] = cause;
    EXPECT_NE(error_of([&] { t.writer.close_files({2}); }), 0);
    EXPECT_EQ(t.table.find(2), nullptr) << "freed";
    EXPECT_EQ(t.fs.open_handles(), 0) << "closed";
    t.writer.close_files({1, 2});
  }
}

// The number is looked up before the mode is checked: an unbound number gives 52, a file open for
// reading 54.
TEST(WriteModes, ReadingFilesAndUnboundNumbers) {
  TextFixture t;
  t.fs.add_file("/WORK/IN.TXT", "x");
  t.reader.open_for_reading("IN.TXT", 1);
  EXPECT_EQ(error_of([&] { t.writer.write_text(1, "x", true); }), 54);
  EXPECT_EQ(error_of([&] { t.writer.write_spaces(1, 3); }), 54);
  EXPECT_EQ(error_of([&] { t.writer.write_text(7, "x", true); }), 52);
}

// What the screen shows, and where its cursor is.
std::string screen_dump(const CellScreen& screen) {
  std::string dump;
  for (int row = 1; row <= screen.height(); ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      dump += static_cast<char>(screen.at(row, column).code);
    }
  }
  // The cursor is part of the dump, so two ways of writing that leave the same cells but another
  // position do not compare equal.
  return dump + " at " + std::to_string(screen.row()) + "," + std::to_string(screen.column());
}

TEST(WriteMarginLine, GivesTheBytesOfItsThreeSteps) {
  // Lines of many lengths, some with tabs, so that some fit the block and
  // some cross into the next one, written to a disk file, a character
  // device, the printer with its width of 80, the screen and the console.
  auto write_all = [](LineWriter& writer, CellScreen& screen, bool at_once) {
    for (int i = 0; i < 300; ++i) {
      // As in a run, a raw line on row 24 comes first.
      screen.print_at_row(24, std::string(static_cast<std::size_t>(i * 13 % 81), 'r'), true);
      // Every seventh margin is wider than any of the files, to bring in the modulo: 300 becomes
      // 45 on disk and 60 at a width of 80.
      int count = i % 7 == 0 ? 300 : i % 5;
      // The steps of 37 modulo 301 give 300 different lengths from 0 to 300, so lines end at many
      // places in the block.
      std::string text(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('a' + i % 26));
      if (i % 3 == 0 && text.size() > 4) text[text.size() / 3] = '\t';
      if (at_once) {
        // The plain flag promises that no code is below 32; the tab is the only such code in these
        // texts.
        bool plain = text.find('\t') == std::string::npos;
        writer.write_margin_line(2, count, text, plain);
      } else {
        writer.write_spaces(2, count);
        writer.write_text(2, "", false);
        writer.write_text(2, text, true);
      }
    }
    writer.close_files({2});
  };
  for (std::string name : {"OUT.TXT", "/dev/ttyS0", "LPT1:", "SCRN:", "CONS:"}) {
    std::string content[2];
    for (bool at_once : {false, true}) {
      TextFixture t;
      // Sends the console's output to the cell screen, where the dump can see it.
      t.access.console_on_screen = true;
      t.screen.clear();
      t.fs.add_directory("/dev");
      t.fs.add_char_device("/dev/ttyS0");
      t.fs.add_directory("/spool");
      t.fs.add_file("/spool/lpt1", "");
      t.settings["GLEM2_LPT1"] = "/spool/lpt1";
      t.writer.create_for_writing(name, 2);
      write_all(t.writer, t.screen, at_once);
      std::string path = name == "OUT.TXT" ? "/WORK/OUT.TXT"
                         : name == "LPT1:" ? "/spool/lpt1"
                                           : name;
      content[at_once] =
          name.back() == ':' && name != "LPT1:" ? screen_dump(t.screen) : t.fs.content(path);
    }
    // Keeps two outputs that are both nearly empty from passing as equal. For the files the texts
    // alone come to 44886 bytes.
    EXPECT_GT(content[0].size(), name.back() == ':' && name != "LPT1:" ? 2000u : 40000u) << name;
    EXPECT_EQ(content[1], content[0]) << name;
  }
  TextFixture t;
  t.fs.add_file("/WORK/IN.TXT", "x");
  t.reader.open_for_reading("IN.TXT", 1);
  EXPECT_EQ(error_of([&] { t.writer.write_margin_line(1, 3, "x"); }), 54);
  EXPECT_EQ(error_of([&] { t.writer.write_margin_line(7, 3, "x"); }), 52);
}

// A character device has no buffer: each write call of the run goes out as
// one transfer of all its bytes, at once, without its Ctrl-Z; NUL takes
// them without a call.
TEST(Devices, EachWriteCallIsOneTransferAndNulNone) {
  TextFixture t;
  t.fs.add_directory("/dev");
  t.fs.add_char_device("/dev/out");
  t.fs.add_char_device("/dev/null");
  t.writer.create_for_writing("/dev/out", 2);
  // The literal is in two pieces because a hex escape would otherwise run on through b and c,
  // which are hex digits too.
  t.writer.write_margin_line(2, 3,
                             "a\x1a"
                             "bc");
  EXPECT_EQ(t.fs.writes, 3) << "the margin, the line and its CR LF";
  EXPECT_EQ(t.fs.content("/dev/out"), "   abc\r\n") << "all there, nothing held";
  t.writer.write_text(2, std::string(1000, 'x'), false);
  EXPECT_EQ(t.fs.writes, 4);
  EXPECT_EQ(t.fs.content("/dev/out").size(), 1008u);
  t.writer.close_files({2});
  int before = t.fs.writes;
  t.writer.create_for_writing("NUL", 2);
  for (int i = 0; i < 100; ++i) t.writer.write_margin_line(2, 5, "gone");
  t.writer.close_files({2});
  EXPECT_EQ(t.fs.writes, before);
}

TEST(Devices, ScreenPrinterAndConsole) {
  TextFixture t;
  t.screen.clear();
  t.writer.create_for_writing("SCRN:", 2);
  // 83 modulo the screen's 80 columns leaves 3 spaces, so the text starts in column 4.
  t.writer.write_spaces(2, 83);
  t.writer.write_text(2, "HI", true);
  EXPECT_EQ(t.screen.at(1, 4).code, 'H');
  EXPECT_EQ(t.screen.row(), 2);
  EXPECT_EQ(t.screen.column(), 1);
  t.screen.move_to(5, 75);
  t.writer.write_text(2, "0123456789", false);
  EXPECT_EQ(t.screen.at(6, 1).code, '0') << "the width check starts a new line";

  t.fs.add_directory("/spool");
  t.fs.add_file("/spool/lpt1", "earlier\r\n");
  t.settings["GLEM2_LPT1"] = "/spool/lpt1";
  t.writer.create_for_writing("LPT1: BIN ", 3);
  t.writer.write_text(3, std::string(70, 'p'), false);
  // After 70 columns only 10 of the printer's 80 are left, too few for 20 characters, so a CR LF
  // goes out first.
  t.writer.write_text(3, std::string(20, 'q'), true);
  t.writer.close_files({3});
  EXPECT_EQ(t.fs.content("/spool/lpt1"),
            "earlier\r\n" + std::string(70, 'p') + "\r\n" + std::string(20, 'q') + "\r\n");
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("LPT2:", 3); }), 68);

  TextFixture s;
  StreamScreen stream(80, 25, s.console);
  s.access.screen = &stream;
  s.writer.create_for_writing("CONS:", 2);
  // On a stream the code 255 is dropped while the escape sequence passes through unchanged.
  s.writer.write_text(2, "a\xff\x1b[2Jb", true);
  EXPECT_EQ(s.console.bytes(), "a\x1b[2Jb\r\n");
}

TEST(Devices, ConsoleOnTheScreenIsATeletype) {
  TextFixture t;
  t.access.console_on_screen = true;
  t.screen.clear();
  t.screen.move_to(25, 1);
  t.screen.print("bottom", false);
  t.screen.move_to(1, 1);
  t.screen.print("top", false);
  t.screen.move_to(25, 79);
  t.writer.create_for_writing("CON", 2);
  // x and y fill columns 79 and 80 of the last row and z wraps to the next one. Here the escape
  // code takes a cell like any other character instead of starting a sequence.
  t.writer.write_text(2, "xyz\x1b", true);
  // Two line feeds on the last row: the wrap before z and the line end.
  EXPECT_EQ(t.screen.at(23, 1).code, 'b') << "the whole screen scrolled";
  EXPECT_EQ(t.screen.at(23, 80).code, 'y');
  EXPECT_EQ(t.screen.at(24, 1).code, 'z');
  EXPECT_EQ(t.screen.at(24, 2).code, 27);
  EXPECT_EQ(t.screen.row(), 25);
  EXPECT_EQ(t.screen.column(), 1);
}

TEST(Devices, APortOpensOnce) {
  TextFixture t;
  t.fs.add_directory("/dev");
  t.fs.add_char_device("/dev/ttyS0");
  t.writer.create_for_writing("COM1:9600,N,8,1", 2);
  EXPECT_EQ(error_of([&] { t.reader.open_for_reading("COM1:", 1); }), 55);
  // AUX is refused as well, as another name for the port that number 2 holds.
  EXPECT_EQ(error_of([&] { t.writer.create_for_writing("AUX", 3); }), 55);
  t.writer.write_text(2, "AT", true);
  t.writer.close_files({2});
  // A line to a COM port ends in CR alone, not in CR LF.
  EXPECT_EQ(t.fs.content("/dev/ttyS0"), "AT\r");
}

}  // namespace
}  // namespace glem2
