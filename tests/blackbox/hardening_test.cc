// Command lines, inputs and outputs that try hard to break glem2: each gives
// its specified result and a clear message, and nothing else is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The exit statuses a run may end with, each with its message.
void expect_clean_end(const RunResult& result, const std::string& context) {
  // status_of reports a process that a signal ended as 128 plus the signal number, so a
  // segmentation fault (11) would come here as 139.
  EXPECT_LT(result.status, 128) << context << ": killed by a signal";
  if (result.status != 0) {
    EXPECT_EQ(result.err.rfind("glem2: ", 0), 0u) << context << ": " << result.err;
  } else if (result.err.find(": no CR in the input: ") == std::string::npos) {
    // Bytes read up to a Ctrl-Z may hold line feeds and no CR: that is told.
    EXPECT_EQ(result.err, "") << context;
  }
  // These two hold for a status of 0 as well, because the undefined behaviour sanitizer by default
  // prints its report and lets the program go on.
  EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << context << result.err;
  EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << context << result.err;
}

TEST(BadCommandLines, LongTailsEveryByteAndPunctuation) {
  TempDir dir;
  dir.write("in.txt", "text\r\n");
  std::string every_byte;
  // Starts at 1 because a NUL would end the argument. Without space and tab that leaves 253 bytes
  // in one word, slashes, quotes and control bytes among them.
  for (int c = 1; c < 256; ++c) {
    if (c != ' ' && c != '\t') every_byte += static_cast<char>(c);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  std::vector<std::string> many_words(3000, "word");
  many_words[0] = "in.txt";
  for (const Case& c : std::vector<Case>{
           {{std::string(5000, 'A')}, 53},  // cut to AAAAAAAA.AAA, which is not there
           {{[] {
              std::string s;
              for (int i = 0; i < 2500; ++i) s += "A/";
              return s;
            }()},
            64},
           {{"in.txt",
             [] {
               std::string s;
               for (int i = 0; i < 2500; ++i) s += "B\\";
               return s;
             }()},
            64},
           {{"in.txt", "out.txt", std::string(10000, '1')}, 6},
           {{"in.txt", "out.txt", std::string(10000, ' ') + "7"}, 0},
           {many_words, 0},
           {{every_byte}, 64},
           {{"in.txt", every_byte}, 64},
           {{"in.txt", "out.txt", every_byte}, 0},
           {{"..."}, 64},
           {{"!!!"}, 53},
           {{"-"}, 53},
           {{"in.txt", "out.txt", "%%%"}, 13},
           {{"in.txt", "out.txt", "&&&"}, 13},
           {{"in.txt", "out.txt", "---"}, 0},
           {{"in.txt", "out.txt", "..."}, 0},
       }) {
    // The cases share one folder, so an out.txt from an earlier case may still be there for the
    // next one. Whatever the outcome, in.txt must come through unchanged.
    RunResult result = run_glem2(c.args, in_dir(dir));
    std::string context = c.args.back().substr(0, 20);
    EXPECT_EQ(result.status, c.status) << context;
    expect_clean_end(result, context);
    EXPECT_EQ(dir.read("in.txt"), "text\r\n");
  }
}

TEST(BadInputs, BinaryFilesRunToTheirEnd) {
  TempDir dir;
  std::mt19937 random(99);
  for (int file = 0; file < 5; ++file) {
    std::string bytes(200000, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    // Files 1 and 3 lose their Ctrl-Z bytes; files 0, 2 and 4 keep whatever the generator gave,
    // and so may end early for glem2.
    if (file % 2) {
      for (char& b : bytes) {
        if (b == 26) b = 27;  // no Ctrl-Z: the whole file is read
      }
    }
    dir.write("in.bin", bytes);
    RunResult result = run_glem2({"in.bin", "out.bin", "2"}, in_dir(dir));
    expect_clean_end(result, "binary " + std::to_string(file));
    EXPECT_EQ(result.status, 0);
  }
}

TEST(BadInputs, OneLineOf100Megabytes) {
  TempDir dir;
  {
    std::ofstream out(dir / "huge.txt", std::ios::binary);
    std::string chunk(1 << 20, 'h');
    for (int i = 0; i < 100; ++i) out << chunk;
  }
  RunResult result = run_glem2({"huge.txt", "out.txt"}, in_dir(dir));
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, "glem2: huge.txt: Illegal function call\n");
  // read gives an empty string for a missing file too, so this says that no text was written, not
  // that out.txt exists.
  EXPECT_EQ(dir.read("out.txt"), "");
}

TEST(BadInputs, AFileThatShrinksOrGrowsWhileItIsRead) {
  TempDir dir;
  std::string input, output;
  for (int i = 0; i < 600000; ++i) {
    input += "  row " + std::to_string(i) + "\r\n";
    output += "row " + std::to_string(i) + "\r\n";
  }
  dir.write("in.txt", input);
  std::thread shrink([&] {
    // How far the run has come after this pause differs from machine to machine, so the checks
    // below count on no particular place for the cut.
    std::this_thread::sleep_for(30ms);
    fs::resize_file(dir / "in.txt", input.size() / 3);
  });
  RunResult result = run_glem2({"in.txt", "out.txt"}, in_dir(dir));
  shrink.join();
  expect_clean_end(result, "shrinking");
  EXPECT_EQ(result.status, 0);
  std::string written = dir.read("out.txt");
  // Searching from size - 3 skips the CR LF at the very end and finds the one before it. The last
  // line may have been cut in the middle and is left out: of row 0, row 1 and a cut ro, only the
  // first two are compared.
  std::size_t last_full = written.rfind("\r\n", written.size() - 3);
  EXPECT_EQ(output.compare(0, last_full, written, 0, last_full), 0) << "all lines before the cut";

  dir.write("in.txt", input);
  std::thread grow([&] {
    std::this_thread::sleep_for(10ms);
    std::ofstream(dir / "in.txt", std::ios::app | std::ios::binary) << "  extra\r\n";
  });
  result = run_glem2({"in.txt", "out.txt"}, in_dir(dir));
  grow.join();
  EXPECT_EQ(result.status, 0);
  written = dir.read("out.txt");
  // Only the beginning is compared, since the extra line may come too late for the run to read it.
  EXPECT_EQ(written.compare(0, output.size(), output), 0) << "every line that was there";
}

TEST(BadOutputs, NamesOf129And130Characters) {
  TempDir dir;
  dir.write("in.txt", "x\r\n");
  // The built name is C: and the current directory, then what was typed.
  std::string prefix = "C:" + dir.path().string() + "\\";
  std::string typed;
  while (129 - prefix.size() - typed.size() > 12) typed += "DIRECTRY/";
  fs::create_directories(dir / typed);
  // Each turn of the loop takes 9 characters and runs while more than 12 are left, so the least
  // that can remain is 13 - 9 = 4.
  std::size_t last = 129 - prefix.size() - typed.size();  // 4 to 12
  // Keeps the last part in the 8.3 form: 6 left gives NNNNNN, 12 left gives NNNNNNNN.EEE.
  std::string name = typed + (last <= 8 ? std::string(last, 'N')
                                        : std::string(8, 'N') + "." + std::string(last - 9, 'E'));
  ASSERT_EQ(prefix.size() + name.size(), 129u) << name;
  RunResult result = run_glem2({"in.txt", name}, in_dir(dir));
  EXPECT_EQ(result.status, 0) << name << result.err;
  // The doubled slash adds one character and still names the same file to the host, so the length
  // alone makes the difference.
  result = run_glem2({"in.txt", typed + "/" + name.substr(typed.size())}, in_dir(dir));
  EXPECT_EQ(result.status, 64) << "130 characters";
  EXPECT_EQ(result.err,
            "glem2: " + typed + "/" + name.substr(typed.size()) +
                ": Bad file name (more than 129 characters with the drive and folder)\n");
}

TEST(Valgrind, AnOrdinaryRunIsClean) {
#ifdef GLEM2_SANITIZED
  GTEST_SKIP() << "the sanitizer build cannot run under valgrind";
#endif
  REQUIRE_TOOL("valgrind");
  TempDir dir;
  fs::copy_file(fs::path(GLEM2_SOURCE_DIR) / "samples" / "sample.txt", dir / "sample.txt");
  // Valgrind's report and glem2's own standard error go to the same file. With -q neither writes
  // anything in a good run, so the file must be empty, and a memory error also turns the status
  // into 99.
  std::string command = "cd '" + dir.path().string() +
                        "' && valgrind -q --error-exitcode=99 --leak-check=no '" + binary_path() +
                        "' sample.txt out.txt 4 > stream.txt 2> valgrind.txt < /dev/null";
  int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir.read("valgrind.txt");
  EXPECT_EQ(dir.read("valgrind.txt"), "");
  EXPECT_NE(dir.read("out.txt").find("    The end.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace glem2::blackbox
