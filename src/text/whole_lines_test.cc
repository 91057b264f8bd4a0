#include "text/whole_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/clean_line.h"
#include "text/open_file.h"

namespace glem2 {
namespace {

// What the reader's own steps make of the line at the front of bytes:
// whole when it ends in CR LF with no NUL, LF, CR or Ctrl-Z before.
struct Expected {
  bool whole = false;
  std::string raw;
  std::string clean;
  bool plain = true;
  bool only_tabs = true;
};

Expected by_the_rules(std::string_view bytes) {
  Expected e;
  std::size_t stop = bytes.find_first_of(std::string_view("\0\n\r\x1A", 4));
  if (stop == std::string_view::npos || stop + 1 >= bytes.size() || bytes[stop] != '\r' ||
      bytes[stop + 1] != '\n') {
    return e;
  }
  e.whole = true;
  e.raw = bytes.substr(0, stop);
  e.clean = strip_trailing_spaces(strip_leading_spaces(e.raw));
  for (char c : e.raw) {
    e.plain = e.plain && static_cast<unsigned char>(c) >= 32;
    e.only_tabs = e.only_tabs && (static_cast<unsigned char>(c) >= 32 || c == '\t');
  }
  return e;
}

// A block of random bytes: CR LF lines of spaces, glyphs and codes, with
// the other bytes a line may end at among them.
std::string random_block(std::mt19937& random) {
  const char alphabet[] = {' ',    ' ',    ' ',  'a',  'b',  '\t',   '\x0B', '\x1F',
                           '\x80', '\xFF', '\r', '\n', '\0', '\x1A', '!'};
  std::string block(1 + random() % kBlockSize, 'x');
  int cr_lf_every = 2 + static_cast<int>(random() % 60);
  for (std::size_t i = 0; i < block.size(); ++i) {
    bool rare = random() % 12 == 0;
    block[i] = rare ? alphabet[10 + random() % 4] : alphabet[random() % 10];
    if (i % static_cast<std::size_t>(cr_lf_every) == 0 && i + 1 < block.size()) {
      block[i] = '\r';
      block[++i] = '\n';
    }
  }
  return block;
}

// Every line of a block of random bytes, taken one after the other, is
// found, cleaned and classed as the rules say; the first line that is not
// whole ends the lines, and no whole one is left.
TEST(WholeLines, AgreeWithTheRulesOfALine) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string block = random_block(random);
    WholeLines lines(block.data(), block.data() + block.size());
    std::size_t at = 0;
    WholeLines::Line line;
    while (lines.next(line)) {
      Expected e = by_the_rules(std::string_view(block).substr(at));
      ASSERT_TRUE(e.whole) << "round " << round << " at " << at;
      EXPECT_EQ(line.raw.data(), block.data() + at);
      EXPECT_EQ(line.raw, e.raw);
      EXPECT_EQ(line.clean, e.clean);
      EXPECT_EQ(line.plain, e.plain);
      EXPECT_EQ(line.only_tabs, e.only_tabs);
      at += e.raw.size() + 2;
    }
    // No whole line is left to the long way.
    EXPECT_FALSE(by_the_rules(std::string_view(block).substr(at)).whole) << "round " << round;
  }
}

// Past the first bytes of a longer view, lines are left to the long way.
TEST(WholeLines, LookOnlyAtTheFirstBytesOfAView) {
  std::string bytes;
  while (bytes.size() < WholeLines::kMostBytes + 100) bytes += "  ab\tc  \r\n";
  WholeLines lines(bytes.data(), bytes.data() + bytes.size());
  WholeLines::Line line;
  std::size_t end = 0;
  while (lines.next(line)) {
    EXPECT_EQ(line.clean, "ab\tc");
    end = static_cast<std::size_t>(line.raw.data() + line.raw.size() + 2 - bytes.data());
  }
  EXPECT_LE(end, WholeLines::kMostBytes);
  EXPECT_GT(end + 11, WholeLines::kMostBytes);
}

std::vector<std::string> lines_of(WholeLines lines) {
  std::vector<std::string> found;
  WholeLines::Line line;
  while (lines.next(line)) {
    found.push_back(std::string(line.raw) + "|" + std::string(line.clean) + "|" +
                    (line.plain ? "p" : "") + (line.only_tabs ? "t" : ""));
  }
  return found;
}

// A block's notes, made where it is read ahead, give the lines the block
// gives, from its start or from the end of its first line, and each line
// as written with the margin: as many as fit the room asked for, none over
// the length asked for.
TEST(WholeLines, NotesGiveWhatTheBlockGives) {
  std::mt19937 random(5);
  const std::uint16_t margins[] = {0, 3, 70, 254, WholeLines::Notes::kNoMargin};
  for (int round = 0; round < 3000; ++round) {
    std::string block = random_block(random);
    if (round % 10 == 0) {
      // More short lines than the notes hold.
      block.clear();
      while (block.size() + 3 <= kBlockSize) block += "a\r\n";
    }
    std::uint16_t spaces = margins[round % 5];
    auto notes = std::make_unique<WholeLines::Notes>();
    WholeLines::note(block.data(), block.size(), 0, spaces, reinterpret_cast<char*>(notes.get()));
    const char* end = block.data() + block.size();
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(lines_of(WholeLines(block.data(), block.size(), 0, *notes)),
              lines_of(WholeLines(block.data(), end)));
    if (notes->count == 0) continue;
    std::size_t second = notes->entries[0].stop + 2u;
    EXPECT_EQ(lines_of(WholeLines(block.data(), block.size(), second, *notes)),
              lines_of(WholeLines(block.data() + second, end)));

    WholeLines lines(block.data(), block.size(), 0, *notes);
    std::vector<std::string> expected;
    std::vector<std::string> as_shown;      // each raw line, and its codes
    std::vector<std::size_t> starts = {0};  // where each raw line starts
    for (std::string& line : lines_of(WholeLines(block.data(), end))) {
      std::string clean = line.substr(line.find('|') + 1);
      expected.push_back(clean.substr(0, clean.find('|')));
      std::string marks = clean.substr(clean.find('|') + 1);
      starts.push_back(starts.back() + line.find('|') + 2);
      as_shown.push_back(line.substr(0, line.find('|')) + "|" +
                         (marks == "pt"  ? "none"
                          : marks == "t" ? "tabs"
                                         : "any"));
    }
    std::size_t taken = 0;
    for (;;) {
      // NUL has room for any number of bytes.
      std::size_t room = random() % 8 == 0 ? SIZE_MAX : random() % 700;
      std::size_t over = 1 + random() % 40;
      WholeLines::Written written = lines.noted_written(spaces, room, over);
      if (spaces == WholeLines::Notes::kNoMargin) {
        EXPECT_EQ(written.lines, 0u);
        break;
      }
      std::string bytes;
      for (std::size_t i = taken; i < taken + written.lines; ++i) {
        ASSERT_LT(expected[i].size(), over);
        bytes += std::string(spaces, ' ') + expected[i] + "\r\n";
      }
      EXPECT_EQ(written.bytes, bytes);
      EXPECT_LE(bytes.size(), room);
      std::size_t next = taken + written.lines;
      if (next < notes->count) {
        // The next noted line is over the length, or does not fit.
        EXPECT_TRUE(expected[next].size() >= over ||
                    bytes.size() + spaces + expected[next].size() + 2 > room);
      }
      if (written.lines != 0) {
        // The lines taken at once are the run the screen shows.
        WholeLines::Taken run = lines.take_noted_run(written.lines);
        std::vector<std::string> shown;
        run.run.each([&](std::string_view raw, Codes codes) {
          shown.push_back(std::string(raw) + "|" +
                          (codes == Codes::kNone   ? "none"
                           : codes == Codes::kTabs ? "tabs"
                                                   : "any"));
        });
        EXPECT_EQ(shown,
                  std::vector<std::string>(as_shown.begin() + taken, as_shown.begin() + next));
        EXPECT_EQ(run.run.bytes, block.data() + starts[taken]);
        EXPECT_EQ(run.end, block.data() + starts[next] - 2);
        EXPECT_EQ(run.last_plain, as_shown[next - 1].ends_with("|none"));
      }
      taken = next;
      if (written.lines == 0) {
        if (taken == notes->count) break;
        WholeLines::Line line;
        ASSERT_TRUE(lines.next(line));
        ++taken;
      }
    }
  }
}

// The line across a block's end, where the bytes read after the block end
// it in CR LF with nothing in it that stops a line but its CR, is noted
// last, as the rules read it across the two blocks; given only the block's
// bytes, the notes leave it out.
TEST(WholeLines, NotesTakeTheLineAcrossTheBlocksEnd) {
  std::mt19937 random(23);
  int across = 0;
  for (int round = 0; round < 3000; ++round) {
    // Only a full block is read with bytes after it.
    std::string block = random_block(random);
    block.resize(kBlockSize, 'x');
    std::string bytes = block;
    if (round % 2 != 0) {
      // A block of plain lines, the last one cut by the end.
      bytes.clear();
      while (bytes.size() < kBlockSize) {
        bytes += std::string(random() % 4, ' ') + std::string(random() % 30, 'w') +
                 std::string(random() % 3, ' ') + "\r\n";
      }
      block = bytes.substr(0, kBlockSize);
    }
    bytes += random_block(random);
    const std::uint16_t spaces = static_cast<std::uint16_t>(round % 3 * 4);
    auto notes = std::make_unique<WholeLines::Notes>();
    WholeLines::note(bytes.data(), block.size(), bytes.size() - block.size(), spaces,
                     reinterpret_cast<char*>(notes.get()));
    std::vector<std::string> expected =
        lines_of(WholeLines(block.data(), block.data() + block.size()));
    std::size_t start = 0;
    for (const std::string& line : expected) start += line.find('|') + 2;
    // The next line as the rules read it, from the bytes after the block.
    std::string rest = bytes.substr(start, kBlockSize + block.size() - start);
    std::size_t stop = rest.find_first_of(std::string("\0\n\r\x1A", 4));
    SCOPED_TRACE(testing::Message() << "round " << round);
    if (notes->complete && stop != std::string::npos && stop + 1 < rest.size() &&
        rest.compare(stop, 2, "\r\n") == 0 && start + stop + 2 > block.size()) {
      std::string raw = rest.substr(0, stop);
      std::string clean = raw.substr(std::min(raw.find_first_not_of(' '), raw.size()));
      clean.erase(std::min(clean.find_last_not_of(' ') + 1, clean.size()));
      bool plain = std::none_of(raw.begin(), raw.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 32; });
      expected.push_back(raw + "|" + clean + "|" + (plain ? "pt" : ""));
      ++across;
      if (spaces != 0) {
        WholeLines lines(bytes.data(), bytes.size(), 0, *notes);
        std::size_t room = static_cast<std::size_t>(-1);
        WholeLines::Written written = lines.noted_written(spaces, room, room);
        EXPECT_TRUE(written.bytes.ends_with(std::string(spaces, ' ') + clean + "\r\n"));
      }
    }
    EXPECT_EQ(lines_of(WholeLines(bytes.data(), bytes.size(), 0, *notes)), expected);
    EXPECT_EQ(lines_of(WholeLines(bytes.data(), block.size(), 0, *notes)),
              lines_of(WholeLines(block.data(), block.data() + block.size())));
  }
  EXPECT_GT(across, 1000);
}

TEST(WholeLines, NoneInAnEmptyView) {
  WholeLines::Line line;
  EXPECT_FALSE(WholeLines().next(line));
  std::string cr_lf = "\r\n";
  EXPECT_FALSE(WholeLines(cr_lf.data(), cr_lf.data() + 1).next(line)) << "a CR at the end";
}

}  // namespace
}  // namespace glem2
