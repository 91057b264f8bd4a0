#include "text/stretch_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/line_runs.h"
#include "support/stream_model.h"

namespace glem2 {
namespace {

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// The lines a stretch hands over in one go, by the rules alone: from its
// start, each line that starts before stop, ends at its first NUL, LF, CR
// or Ctrl-Z with that a CR and an LF after it, holds no code but tabs, is
// no longer than a block's 512 bytes with its CR LF, and whose text
// without the spaces at its ends is shorter than over.
std::vector<std::string> lines_for_a_stretch(const std::string& data, std::size_t stop,
                                             std::size_t over) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < stop) {
    std::size_t end = data.find_first_of(std::string("\0\n\r\x1a", 4), at);
    if (end == std::string::npos || data[end] != '\r' || end + 1 >= data.size() ||
        data[end + 1] != '\n' || end + 2 - at > 512) {
      break;
    }
    std::string raw = data.substr(at, end - at);
    bool codes = false;
    for (char c : raw) codes = codes || (static_cast<unsigned char>(c) < 32 && c != '\t');
    std::size_t first = raw.find_first_not_of(' ');
    std::size_t clean = first == std::string::npos ? 0 : raw.find_last_not_of(' ') + 1 - first;
    if (codes || clean >= over) break;
    lines.push_back(raw);
    at = end + 2;
  }
  return lines;
}

std::string written(const std::vector<std::string>& lines, std::size_t spaces) {
  std::string out;
  for (const std::string& raw : lines) {
    std::size_t first = raw.find_first_not_of(' ');
    std::string clean =
        first == std::string::npos ? "" : raw.substr(first, raw.find_last_not_of(' ') + 1 - first);
    out += std::string(spaces, ' ') + clean + "\r\n";
  }
  return out;
}

// What the digest gives, checked against the rules: the lines it takes,
// their written lines, and their stream from column on.
void expect_digest_follows_the_rules(const std::string& data, std::size_t stop, std::size_t spaces,
                                     std::size_t over, std::uint8_t column) {
  StretchDigest digest;
  digest.digest(data.data(), data.data() + stop, data.data() + data.size(), spaces, over);
  std::vector<std::string> lines = lines_for_a_stretch(data, stop, over);
  ASSERT_EQ(digest.count(), lines.size());
  std::size_t taken = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(digest.raw(i), lines[i]) << "line " << i;
    EXPECT_EQ(int{digest.cells()[i]}, int{cells_of(lines[i])}) << "line " << i;
    taken += lines[i].size() + 2;
  }
  EXPECT_EQ(digest.taken(), taken);
  EXPECT_EQ(digest.out(), written(lines, spaces));
  StreamModel model;
  model.column = column;
  for (const std::string& raw : lines) model.print(raw, false);
  std::string fixed;
  StretchDigest::Shown shown = digest.shown_from(column, fixed);
  EXPECT_EQ(fixed + std::string(digest.stream().substr(shown.from)), model.bytes)
      << "from column " << int{column};
  EXPECT_EQ(shown.column, model.column);
  // Without the stream's bytes, the same lines and written lines.
  StretchDigest unplaced;
  unplaced.digest(data.data(), data.data() + stop, data.data() + data.size(), spaces, over, false);
  EXPECT_EQ(unplaced.taken(), digest.taken());
  EXPECT_EQ(unplaced.out(), digest.out());
  EXPECT_TRUE(unplaced.stream().empty());
  // Without the cells, the same again.
  StretchDigest uncounted;
  uncounted.digest(data.data(), data.data() + stop, data.data() + data.size(), spaces, over, true,
                   false);
  EXPECT_EQ(uncounted.out(), digest.out());
  EXPECT_EQ(uncounted.cells(), nullptr);
}

TEST(StretchDigest, TakesLinesUntilOneThatTheRulesTakeOneByOne) {
  struct Case {
    const char* name;
    std::string data;
    std::size_t stop;  // the stretch's end, or the whole data
    std::size_t over;
  };
  const std::string l510(510, 'a');
  const Case cases[] = {
      {"plain lines with spaces", "  one  \r\ntwo\r\n \r\n\r\n", 0, kNoLimit},
      {"tabs stay", "\ta\tb\r\nc\r\n", 0, kNoLimit},
      {"a code stops", "a\r\nb\x07x\r\nc\r\n", 0, kNoLimit},
      {"a NUL stops", "a\r\nb\0c\r\nd\r\n", 0, kNoLimit},
      {"a lone LF stops", "a\r\nb\nc\r\n", 0, kNoLimit},
      {"a CR without LF stops", "a\r\nb\rc\r\n", 0, kNoLimit},
      {"Ctrl-Z stops", "a\r\n\x1a\r\n", 0, kNoLimit},
      {"the last line without CR LF stays", "a\r\nb", 0, kNoLimit},
      {"a CR at the very end stays", "a\r\nb\r", 0, kNoLimit},
      {"the over-length line stops", "abc\r\n  abcd  \r\nab\r\n", 0, 4},
      {"510 bytes fit a block", "x\r\n" + l510 + "\r\ny\r\n", 0, kNoLimit},
      {"511 do not", "x\r\n" + l510 + "b\r\ny\r\n", 0, kNoLimit},
      {"lines from the stretch's end on are the next one's", "ab\r\ncd\r\nef\r\n", 5, kNoLimit},
      {"a line across the stretch's end is its own", "ab\r\ncd\r\nef\r\n", 4, kNoLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t stop = c.stop == 0 ? c.data.size() : c.stop;
    expect_digest_follows_the_rules(c.data, stop, 3, c.over, 1);
  }
}

// Random stretches of many windows: words, runs of spaces, tabs, empty
// lines, long lines about the block's size, and now and then what stops
// the digest, with a random margin, stream column and length that is
// over.
TEST(StretchDigest, RandomStretchesFollowTheRules) {
  std::mt19937 random(20261225);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 400; ++round) {
    std::string data;
    int lines = 1 + pick(600);
    int odd = pick(3) == 0 ? pick(lines) : -1;
    for (int line = 0; line < lines; ++line) {
      int length = pick(20) == 0 ? 480 + pick(60) : pick(70);
      for (int i = 0; i < length; ++i) {
        int kind = pick(40);
        data += kind < 8 ? ' ' : kind == 8 ? '\t' : static_cast<char>('a' + pick(26));
      }
      if (line == odd) data += std::string(1, "\x07\x0c\0\n\r\x1a"[pick(6)]);
      data += "\r\n";
    }
    std::size_t stop =
        pick(4) == 0 ? static_cast<std::size_t>(pick(static_cast<int>(data.size()))) : data.size();
    std::size_t spaces = static_cast<std::size_t>(pick(4) == 0 ? pick(256) : pick(8));
    std::size_t over = pick(3) == 0 ? static_cast<std::size_t>(40 + pick(500)) : kNoLimit;
    auto column = static_cast<std::uint8_t>(pick(256));
    SCOPED_TRACE(round);
    expect_digest_follows_the_rules(data, stop, spaces, over, column);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace glem2
