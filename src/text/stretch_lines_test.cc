#include "text/stretch_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace glem2 {
namespace {

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// Every line the stretches give, written, and where the reading goes on.
struct Given {
  std::string written;
  std::uint64_t resume = 0;
};

Given take_all(host::FakeFileSystem& fs, const std::string& path, std::uint64_t from,
               std::size_t over, std::size_t workers) {
  host::Opened opened = fs.open_read(path);
  Given given;
  {
    // The crew stops before the file is closed, as at a run's close.
    StretchLines lines(fs, opened.handle, from, 2, over, workers);
    while (const StretchDigest* digest = lines.next()) given.written += digest->out();
    given.resume = lines.resume();
    EXPECT_EQ(lines.taken(), given.resume - from);
  }
  fs.close(opened.handle);
  return given;
}

std::string plain_lines(std::size_t count, std::size_t first = 0) {
  std::string text;
  for (std::size_t i = first; i < first + count; ++i) {
    text += " line " + std::to_string(i) + std::string(i % 7, ' ') + "\r\n";
  }
  return text;
}

std::string written(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    std::string raw = text.substr(at, end - at);
    std::size_t first = raw.find_first_not_of(' ');
    out += "  " +
           (first == std::string::npos ? ""
                                       : raw.substr(first, raw.find_last_not_of(' ') + 1 - first)) +
           "\r\n";
    at = end + 2;
  }
  return out;
}

// Lines across many stretches, from a line's start anywhere in the file,
// on several workers or none, come whole and in order; the reading goes on
// at the first line the digest does not take, or at the end.
TEST(StretchLines, GiveTheLinesUpToTheFirstTheyDoNotTake) {
  const std::string before = plain_lines(9000);
  const std::string odd = "a line with a \x0c code\r\n";
  const std::string after = plain_lines(100, 9000);
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t from;
    std::size_t over;
    std::uint64_t resume;
    std::string written;
  };
  const std::size_t skipped = plain_lines(10).size();
  const Case cases[] = {
      {"to the end", before, 0, kNoLimit, before.size(), written(before)},
      {"from a line's start", before, skipped, kNoLimit, before.size(),
       written(before.substr(skipped))},
      {"up to a code", before + odd + after, 0, kNoLimit, before.size(), written(before)},
      {"up to a line over the length", before + " " + std::string(90, 'x') + "\r\n" + after, 0, 80,
       before.size(), written(before)},
      {"up to a last line without its line end", before + "last", 0, kNoLimit, before.size(),
       written(before)},
  };
  for (const Case& c : cases) {
    for (std::size_t workers : {0, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
      host::FakeFileSystem fs;
      fs.add_file("/IN.TXT", c.text);
      Given given = take_all(fs, "/IN.TXT", c.from, c.over, workers);
      EXPECT_EQ(given.resume, c.resume);
      EXPECT_TRUE(given.written == c.written);
    }
  }
}

// A read that fails ends the lines where the stretch before it ended: the
// reading meets the failure there.
TEST(StretchLines, AFailedReadEndsThem) {
  host::FakeFileSystem fs;
  fs.add_file("/IN.TXT", plain_lines(9000));
  fs.fail_read["/IN.TXT"] = host::Cause::kOther;
  Given given = take_all(fs, "/IN.TXT", 0, kNoLimit, 2);
  EXPECT_EQ(given.resume, 0u);
  EXPECT_EQ(given.written, "");
}

}  // namespace
}  // namespace glem2
