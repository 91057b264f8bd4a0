// What a new user meets first: the help, the version, and error lines that
// say what went wrong with which file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

TEST(FrontDoor, HelpAndVersionAsTheOnlyWord) {
  TempDir dir;
  RunResult help = run_glem2({"--help"}, in_dir(dir));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: glem2 INPUT [OUTPUT] [MARGIN]\n")) << help.out;
  EXPECT_NE(help.out.find("glem2(1)"), std::string::npos);
  EXPECT_EQ(help.out.find("Glemming"), std::string::npos) << "no screens";
  EXPECT_EQ(help.err, "");
  RunResult version = run_glem2({"--version"}, in_dir(dir));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("glem2 ") + GLEM2_VERSION + "\n");
  EXPECT_FALSE(dir.exists("FILEOUT.TXT"));
}

// Beside another word, or spelled otherwise, it is a name like any other.
TEST(FrontDoor, AnyOtherCommandLineIsARun) {
  TempDir dir;
  dir.write("-H", "  a name  \r\n");
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {{"--help", "x"}, 53}, {{"-h"}, 0}, {{"--HELP"}, 53}, {{"--version", "out.txt"}, 53}}) {
    RunResult result = run_glem2(c.words, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.words[0];
    EXPECT_NE(result.out.find("Glemming"), std::string::npos) << c.words[0];
  }
  EXPECT_EQ(dir.read("FILEOUT.TXT"), "a name\r\n") << "-h is the file -H";
}

// A process may be started without even its own name: no words, so the
// usage screen.
TEST(FrontDoor, AStartWithNoArgumentsAtAllShowsTheUsageScreen) {
  TempDir dir;
  std::string binary = binary_path();
  std::string out_path = (dir / "out.txt").string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    char* const no_arguments[] = {nullptr};
    char* const no_environment[] = {nullptr};
    ::execve(binary.c_str(), no_arguments, no_environment);
    ::_exit(127);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(dir.read("out.txt").find("Use command line arguments"), std::string::npos);
}

// The error line names the file as typed, and the host's reason where the
// number covers several causes; the screens and the status stay as they
// were.
TEST(FrontDoor, TheErrorLineNamesTheFileAndTheReason) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"nosuch.txt", "out.txt"}, 53, "glem2: nosuch.txt: File not found\n"},
           {{"sub", "out.txt"}, 75, "glem2: sub: Path/File access error (Is a directory)\n"},
           {{"in.txt", "sub"}, 75, "glem2: sub: Path/File access error (Is a directory)\n"},
           {{"in.txt", "nodir/out.txt"}, 76, "glem2: nodir/out.txt: Path not found\n"},
           {{"in.txt", "in.txt"}, 55, "glem2: in.txt: File already open\n"},
           {{"in.txt", "out.txt", "1E40"}, 6, "glem2: Overflow\n"},
           // Control bytes in a name are shown escaped, never sent raw.
           {{"a\x1b]0;PWNED\a.txt"},
            64,
            "glem2: a\\033]0;PWNED\\007.txt: Bad file name (a character that a name may not "
            "hold)\n"},
           {{"b\nc\td.txt"},
            64,
            "glem2: b\\nc\\td.txt: Bad file name (a character that a name may not hold)\n"},
           {{"C:\\NOPE\x7f.TXT"}, 53, "glem2: C:\\NOPE\\177.TXT: File not found\n"},
       }) {
    RunResult result = run_glem2(c.words, in_dir(dir));
    EXPECT_EQ(result.status, c.status) << c.words[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(result.out.find("Finished!"), std::string::npos) << "the finish screen as before";
  }
}

// A file of LF lines is one long line; past 32 767 characters the run ends
// with 5, and the line says why.
TEST(FrontDoor, AnLfFileOverTheLongestLineSaysWhy) {
  TempDir dir;
  std::string lines;
  while (lines.size() < 40000) lines += "a line that ends in LF alone\n";
  dir.write("unix.txt", lines);
  RunResult result = run_glem2({"unix.txt", "out.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err,
            "glem2: unix.txt: Illegal function call (its lines seem to end in LF alone, and "
            "glem2 ends a line at CR)\n");
  EXPECT_EQ(dir.read("out.txt"), "");
}

// A small one converts into one long line; the run ends as ever, and says
// why on standard error. A single CR anywhere, and it says nothing.
TEST(FrontDoor, ASmallLfFileSaysWhyItBecameOneLine) {
  TempDir dir;
  struct Case {
    std::string content;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {"one\ntwo\nthree\n",
            "glem2: notes.txt: no CR in the input: its lines seem to end in LF alone, and glem2 "
            "ends a line at CR\n"},
           {"one\r\ntwo\nthree\n", ""},
           {"one two three", ""},
       }) {
    dir.write("notes.txt", c.content);
    RunResult result = run_glem2({"notes.txt", "out.txt"}, in_dir(dir));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace glem2::blackbox
