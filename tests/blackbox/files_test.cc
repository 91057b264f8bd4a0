// Names, devices and failures of the input and output files on the real
// file system.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

namespace fs = std::filesystem;

TEST(Files, NamesFindTheirFilesWhateverTheCase) {
  TempDir dir;
  dir.write("notes.txt", "a\r\n");
  dir.write("Sub/Deeper/Mixed.Txt", "b\r\n");
  dir.write("abcdefgh.ijk", "c\r\n");
  struct Case {
    std::string input;
    std::string cwd;
    std::string content;
  };
  for (const Case& c : std::vector<Case>{
           {"NOTES.TXT", "", "a\r\n"},
           {"notes.txt", "", "a\r\n"},
           {"sub\\deeper\\mixed.txt", "", "b\r\n"},
           {"SUB/DEEPER/MIXED.TXT", "", "b\r\n"},
           {"..\\..\\NOTES.TXT", "Sub/Deeper", "a\r\n"},
           {".\\sub\\..\\notes.txt", "", "a\r\n"},
           {"ABCDEFGHIJKLMNO", "", "c\r\n"},
           {(dir / "notes.txt").string(), "", "a\r\n"},
           {"C:" + (dir / "notes.txt").string(), "", "a\r\n"},
       }) {
    RunOptions options = in_dir(dir);
    options.cwd = dir.path() / c.cwd;
    RunResult result = run_glem2({c.input, (dir / "out.txt").string()}, options);
    EXPECT_EQ(result.status, 0) << c.input << result.err;
    EXPECT_EQ(dir.read("out.txt"), c.content) << c.input;
  }
}

TEST(Files, TheSpellingAsTypedWinsOverOthersAlikeButForCase) {
  TempDir dir;
  dir.write("a.txt", "small\r\n");
  dir.write("A.TXT", "capitals\r\n");
  dir.write("A.txt", "mixed\r\n");
  dir.write("sub/in.txt", "small folder\r\n");
  dir.write("SUB/in.txt", "capital folder\r\n");
  struct Case {
    std::string input;
    std::string content;
  };
  for (const Case& c : std::vector<Case>{
           {"a.txt", "small\r\n"},
           {"A.TXT", "capitals\r\n"},
           {"A.txt", "mixed\r\n"},
           {"a.TxT", "capitals\r\n"},  // no exact spelling: the upper-case one
           {"sub/in.txt", "small folder\r\n"},
           {"SUB\\in.txt", "capital folder\r\n"},
       }) {
    RunResult result = run_glem2({c.input, "out.txt"}, in_dir(dir));
    EXPECT_EQ(result.status, 0) << c.input << result.err;
    EXPECT_EQ(dir.read("out.txt"), c.content) << c.input;
  }
  dir.write("in.txt", "  new  \r\n");
  dir.write("b.txt", "old small\r\n");
  dir.write("B.TXT", "old capitals\r\n");
  ASSERT_EQ(run_glem2({"in.txt", "b.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("b.txt"), "new\r\n");
  EXPECT_EQ(dir.read("B.TXT"), "old capitals\r\n");
}

// A final dot is an empty extension: x. names the file x, to write as to read.
TEST(Files, ANameWithAFinalDotIsTheNameWithout) {
  TempDir dir;
  dir.write("in.txt", "  one  \r\n");
  ASSERT_EQ(run_glem2({"in.txt", "x."}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("x"), "one\r\n");
  EXPECT_FALSE(dir.exists("x."));
  ASSERT_EQ(run_glem2({"x.", "again.txt"}, in_dir(dir)).status, 0);
  EXPECT_EQ(dir.read("again.txt"), "one\r\n");
}

TEST(Files, BadNamesAndMissingFiles) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  dir.write(".profile", "x\r\n");
  fs::create_directory(dir / "adir");
  struct Case {
    std::string input;
    int status;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           // A 64 says which rule refused the name.
           {"*.TXT", 64, "Bad file name (a wild card)"},
           {"A?.TXT", 64, "Bad file name (a wild card)"},
           {"A;B", 64, "Bad file name (a character that a name may not hold)"},
           {"A+B", 64, "Bad file name (a character that a name may not hold)"},
           {".PROFILE", 64, "Bad file name (a name that starts with a dot)"},
           {"VERYLONGNAME.TXT", 64, "Bad file name (more than 8 characters before the dot)"},
           {"A.B.C", 64, "Bad file name (a second dot)"},
           {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\X", 64,
            "Bad file name (a climb above the root)"},
           {"MISSING.TXT", 53, "File not found"},
           // A name not found that the rules made another says which.
           {"abcdefghijk", 53, "File not found (looked for ABCDEFGH.IJK)"},
           {"nodir123456\\a", 76, "Path not found (looked for NODIR123.456\\A)"},
           {"NODIR\\IN.TXT", 76, "Path not found"},
           {"IN.TXT\\X", 76, "Path not found"},
           {"ADIR", 75, "Path/File access error (Is a directory)"},
           // A final separator ends a component: the folder must be there,
           // and the empty name in it never is.
           {"IN.TXT\\", 76, "Path not found"},
           {"in.txt/", 76, "Path not found"},
           {"IN.TXT\\.", 76, "Path not found (looked for IN.TXT\\)"},
           {"B\\", 76, "Path not found"},
           {"ADIR\\", 53, "File not found"},
           {"D:IN.TXT", 68, "Device unavailable"},
           {"D:\\IN.TXT", 68, "Device unavailable"},
           {"z:/IN.TXT", 68, "Device unavailable"},
           {"SCRN:", 54, "Bad file mode"},
           {"PIPE:", 68, "Device unavailable"},
           {"KYBD:", 68, "Device unavailable"},
       }) {
    RunResult result = run_glem2({c.input, "out.txt"}, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.input;
    EXPECT_EQ(result.err, "glem2: " + c.input + ": " + c.message + "\n") << c.input;
    EXPECT_FALSE(dir.exists("out.txt")) << c.input;
  }
}

TEST(Files, NulAsInputAndAsOutput) {
  TempDir dir;
  RunResult result = run_glem2({"NUL", "out.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("out.txt"), "");
  dir.write("in.txt", "line\r\n");
  result = run_glem2({"in.txt", "nul"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(dir.exists("NUL"));
  EXPECT_FALSE(dir.exists("nul"));
  result = run_glem2({"in.txt", "/DEV/NULL"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  // Two words that build the same name are the same file, device or not.
  for (const auto& [input, output] : std::vector<std::pair<std::string, std::string>>{
           {"NUL", "NUL"}, {"NUL.TXT", "nul.txt"}, {"NUL", "/DEV/NULL"}}) {
    result = run_glem2({input, output}, in_dir(dir));
    EXPECT_EQ(result.status, 55) << input << " " << output;
    EXPECT_EQ(result.err, "glem2: " + output + ": File already open\n");
  }
}

TEST(Files, OutputFailures) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  dir.write("readonly.txt", "keep\r\n");
  dir.write("OUT.TXT", "old\r\n");
  fs::permissions(dir / "readonly.txt", fs::perms::owner_read);
  fs::create_directory(dir / "adir");
  bool root = ::geteuid() == 0;
  struct Case {
    std::string output;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"readonly.txt", root ? 0 : 75},
           {"NODIR\\OUT.TXT", 76},
           {"ADIR", 75},
           {"OUT.TXT\\", 76},
           {"adir/", 75},
           {"KYBD:", 54},
           {"PIPE:", 68},
           {"D:\\OUT.TXT", 68},
           {"LPT1:OTHER", 64},
       }) {
    RunResult result = run_glem2({"in.txt", c.output}, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.output;
  }
  if (!root) {
    EXPECT_EQ(dir.read("readonly.txt"), "keep\r\n");
  }
  EXPECT_EQ(dir.read("OUT.TXT"), "old\r\n");
  EXPECT_TRUE(fs::is_empty(dir / "adir"));
}

// An output name that is a link to nothing is written through, as a shell
// redirection writes it: the file appears where the link points.
TEST(Files, ALinkToNothingAsOutputMakesItsTarget) {
  TempDir dir;
  dir.write("in.txt", "  one  \r\n");
  fs::create_directory(dir / "sub");
  fs::create_symlink("target.txt", dir / "OUT.TXT");
  fs::create_symlink("../made.txt", dir / "sub" / "up.txt");
  fs::create_symlink("nodir/lost.txt", dir / "lost.txt");
  struct Case {
    std::string output;
    int status;
    std::string made;
  };
  for (const Case& c : std::vector<Case>{
           {"out.txt", 0, "target.txt"},
           {"sub\\up.txt", 0, "made.txt"},
           {"lost.txt", 76, ""},
       }) {
    RunResult result = run_glem2({"in.txt", c.output}, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.output << result.err;
    if (!c.made.empty()) {
      EXPECT_EQ(dir.read(c.made), "one\r\n") << c.output;
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "OUT.TXT"));
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(Files, APrinterThatIsAFile) {
  TempDir dir;
  dir.write("in.txt", "  one  \r\ntwo\r\n");
  dir.write("printer", "");
  RunOptions options = in_dir(dir);
  options.env["GLEM2_LPT1"] = (dir / "printer").string();
  RunResult result = run_glem2({"in.txt", "LPT1:", "2"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("printer"), "  one\r\n  two\r\n");
  result = run_glem2({"in.txt", "prn"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("printer"), "  one\r\n  two\r\none\r\ntwo\r\n");
  options.env["GLEM2_LPT1"] = (dir / "no-such-printer").string();
  EXPECT_EQ(run_glem2({"in.txt", "LPT1:"}, options).status, 68);
}

// A printer or port whose file is one the run has open already would grow
// the input it reads without end.
TEST(Files, APrinterOrPortThatIsTheInputIsAlreadyOpen) {
  TempDir dir;
  const std::string input = "  one  \r\ntwo\r\n";
  struct Case {
    std::string variable;
    std::vector<std::string> words;
  };
  fs::create_symlink("in.txt", dir / "link.txt");
  for (const Case& c : std::vector<Case>{{"GLEM2_LPT1", {"in.txt", "LPT1:"}},
                                         {"GLEM2_LPT1", {"in.txt", "PRN"}},
                                         {"GLEM2_LPT1", {"LPT1", "LPT1:"}},
                                         {"GLEM2_LPT1", {"PRN", "LPT1:"}},
                                         {"GLEM2_LPT3", {"LPT3", "LPT3:"}},
                                         {"GLEM2_COM1", {"link.txt", "AUX"}}}) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    dir.write("in.txt", input);
    RunOptions options = in_dir(dir);
    options.env[c.variable] = (dir / "in.txt").string();
    RunResult result = run_glem2(c.words, options);
    EXPECT_EQ(result.status, 55);
    EXPECT_EQ(dir.read("in.txt"), input);
  }
}

// Another process swaps the output's name between a link to a decoy and a
// link to the input while runs start: whichever file the name gives at the
// open, the input is never written.
TEST(Files, AnOutputLinkSwappedAtTheStartNeverWritesTheInput) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 200; ++i) input += "   victim line " + std::to_string(i) + "   \r\n";
  dir.write("victim.txt", input);
  dir.write("decoy.txt", "");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (int turn = 0; !done; ++turn) {
      fs::path next = dir / "next.lnk";
      std::error_code ignored;
      fs::remove(next, ignored);
      fs::create_symlink(turn % 2 ? "victim.txt" : "decoy.txt", next, ignored);
      fs::rename(next, dir / "race.txt", ignored);
    }
  });
  int decoyed = 0;
  for (int run = 0; run < 200 && dir.read("victim.txt") == input; ++run) {
    RunResult result = run_glem2({"victim.txt", "race.txt", "3"}, in_dir(dir));
    EXPECT_TRUE(result.status == 0 || result.status == 55) << result.status << result.err;
    decoyed += result.status == 0;
  }
  done = true;
  swapper.join();
  EXPECT_TRUE(dir.read("victim.txt") == input) << "the input was written";
  EXPECT_GT(decoyed, 0) << "some runs wrote the decoy";
}

TEST(Files, ASerialPortThatIsAFileGetsItsLinesAtItsEnd) {
  TempDir dir;
  dir.write("in.txt", "  one  \r\ntwo\r\n");
  dir.write("port", "printed before");
  RunOptions options = in_dir(dir);
  options.env["GLEM2_COM1"] = (dir / "port").string();
  for (const char* name : {"COM1:", "AUX"}) {
    EXPECT_EQ(run_glem2({"in.txt", name}, options).status, 0) << name;
  }
  EXPECT_EQ(dir.read("port"), "printed beforeone\rtwo\rone\r\ntwo\r\n");
}

TEST(Files, TheScreenAndTheConsoleAsOutput) {
  TempDir dir;
  dir.write("in.txt", "  shown\r\n");
  RunResult result = run_glem2({"in.txt", "CONS:"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("shown\r\n"), std::string::npos);
  result = run_glem2({"in.txt", "SCRN:", "1"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find(" shown\r\n"), std::string::npos);
}

// Each text written to SCRN: meets the screen's fit rule once, and its line
// end from the pending column is a single one: no empty rows, and nothing
// wraps in stream mode.
TEST(Files, TheScreenAsOutputTakesEachTextWhole) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  std::string a(80, 'A'), b(100, 'B');
  dir.write("in.txt", a + "\r\n" + b + "\r\nshort\r\n");
  RunResult result = run_glem2({"in.txt", "SCRN:"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  std::string expected = "\r\n" + a + "\r\n" + a + "\r\n" + b +
                         "\a\r\nWARNING!, Line length greater than 80 detected.\r\n" + b +
                         "\r\nshortshort\r\n";
  std::size_t start = result.out.find("\r\n" + a);
  ASSERT_NE(start, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(start, expected.size()), expected);

  LiveInput input(dir);
  TmuxPane pane(dir, glem2_command({"in.fif", "SCRN:"}));
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  input.send(a + "\r\n");
  auto rows_of_a = [&](const std::vector<std::string>& rows) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == a) found.push_back(i);
    }
    return found;
  };
  ASSERT_TRUE(pane.wait_until([&](const auto& rows) { return rows_of_a(rows).size() == 2; }));
  std::vector<std::size_t> found = rows_of_a(pane.rows());
  EXPECT_EQ(found[1], found[0] + 1) << "the raw line and its copy, with no empty row between";
  EXPECT_EQ(found[1], 22u) << "the cursor waits on row 24 below the copy";
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

// The margin's spaces have no width check: on the screen they run on from
// the cursor and wrap as any glyph does; only the text may start a new row.
TEST(Files, TheMarginOnTheScreenRunsOnFromTheCursor) {
  REQUIRE_TOOL("tmux");
  TempDir dir;
  // In a stream nothing wraps: after the raw line's two tabs (column 17) the
  // 67 spaces follow at once, and the text goes on the next line.
  dir.write("in.txt", "\t\t\r\n");
  RunResult result = run_glem2({"in.txt", "SCRN:", "67"}, in_dir(dir));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\t\t" + std::string(67, ' ') + "\r\n\t\t\r\n"), std::string::npos)
      << result.out;

  // On the cells: the raw line leaves the cursor in column 14; 67 spaces
  // fill row 24, the 68th wraps, and the copy's k stands in column 2.
  LiveInput input(dir);
  TmuxPane pane(dir, glem2_command({"in.fif", "SCRN:", "68"}));
  ASSERT_TRUE(pane.wait_for_text("Glemming"));
  input.send("k" + std::string(12, ' ') + "\r\n");
  std::vector<std::string> rows;
  EXPECT_TRUE(pane.wait_until([&](const std::vector<std::string>& now) {
    rows = now;
    return now.size() == 25 && now[21] == "k" && now[22] == " k";
  })) << testing::PrintToString(rows);
  input.close();
  EXPECT_EQ(pane.wait_for_exit(), 0);
}

// A real full medium: a small tmpfs, which needs root to mount.
class FullMedium : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    mount_point_ = dir_ / "small";
    fs::create_directory(mount_point_);
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "no tmpfs here";
    }
  }
  void TearDown() override {
    if (!mount_point_.empty()) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }

  TempDir dir_;
  fs::path mount_point_;
};

TEST_F(FullMedium, InTheMiddleOfTheRun) {
  std::string content;
  for (int i = 0; i < 2000; ++i)
    content += "  line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  dir_.write("in.txt", content);
  RunResult result = run_glem2({"in.txt", (mount_point_ / "out.txt").string()}, in_dir(dir_));
  EXPECT_EQ(result.status, 61);
  EXPECT_EQ(result.err, "glem2: " + (mount_point_ / "out.txt").string() +
                            ": Disk full (No space left on device)\n");
  EXPECT_NE(result.out.find("Finished!"), std::string::npos);
  std::string written = read_file(mount_point_ / "out.txt");
  EXPECT_GT(written.size(), 32000u);
  EXPECT_EQ(written.size() % 512, 0u) << "whole blocks, as far as the medium took them";
  EXPECT_EQ(dir_.read("in.txt"), content);
}

TEST_F(FullMedium, AtTheLastClose) {
  // Fill the medium so that only the final partial block does not fit.
  std::string filler(64 * 1024 - 4096, 'f');
  {
    std::ofstream out(mount_point_ / "filler", std::ios::binary);
    out << filler;
  }
  std::ofstream(mount_point_ / "more", std::ios::binary) << std::string(4096, 'm');
  dir_.write("in.txt", "short line\r\n");
  RunResult result = run_glem2({"in.txt", (mount_point_ / "out.txt").string()}, in_dir(dir_));
  EXPECT_EQ(result.status, 61);
  EXPECT_EQ(result.out.find("Finished!"), std::string::npos);
  EXPECT_NE(result.out.find("\r\nDisk full in line No line number in module GLEM2    at address "),
            std::string::npos);
  EXPECT_EQ(result.err, "glem2: " + (mount_point_ / "out.txt").string() +
                            ": Disk full (No space left on device)\n");
}

}  // namespace
}  // namespace glem2::blackbox
