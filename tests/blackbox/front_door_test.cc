// What a new user meets first: the help, the version, and error lines that
// say what went wrong with which file.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace glem2::blackbox
