// Random runs in real terminals against a model of the 80 by 25 screen
// written here from the rules alone: the work screen, each raw line on row
// 24 with its wraps, scrolls and control codes, the warning, the blanked row
// and the finish screen drawn over whatever is left.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "blackbox/harness.h"

namespace glem2::blackbox {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

class ScreenModel {
 public:
  ScreenModel() { clear(); }

  void clear() {
    for (auto& row : cells_) row.fill(' ');
    row_ = 1;
    column_ = 1;
  }
  void move_to(int row, int column) {
    row_ = row;
    column_ = column;
  }
  void print(std::string_view text, bool line_end = false) {
    int used = column_ - 1;
    if (!text.empty() && used != 0 &&
        (text.size() >= 256 || static_cast<int>(text.size()) > kColumns - used)) {
      new_line();
    }
    for (unsigned char c : text) act(c);
    if (line_end) new_line();
  }

  // The rows as a terminal shows them, without the blanks at their ends.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    for (const auto& row : cells_) {
      std::string text;
      for (unsigned char c : row) text += glyph(c);
      text.erase(text.find_last_not_of(' ') + 1);
      shown.push_back(text);
    }
    return shown;
  }
  std::pair<int, int> cursor() const { return {row_, std::min(column_, kColumns)}; }

 private:
  void new_line() {
    column_ = 1;
    if (row_ < kRows - 1) {
      ++row_;
    } else {
      scroll();
      row_ = kRows - 1;
    }
  }
  void scroll() {
    for (int r = 1; r < kRows - 1; ++r) cells_[r - 1] = cells_[r];
    cells_[kRows - 2].fill(' ');
  }
  void place(unsigned char c) {
    if (column_ > kColumns) new_line();
    cells_[row_ - 1][column_ - 1] = c;
    ++column_;
  }
  void act(unsigned char c) {
    switch (c) {
      case 7:
        return;
      case 9:
        do place(' ');
        while ((column_ - 1) % 8 != 0);
        return;
      case 10:
      case 13:
        new_line();
        return;
      case 11:
        move_to(1, 1);
        return;
      case 12:
        for (int r = 0; r < kRows - 1; ++r) cells_[r].fill(' ');
        move_to(1, 1);
        return;
      case 28:
        if (column_ < kColumns) {
          ++column_;
        } else if (row_ < kRows - 1) {
          move_to(row_ + 1, 1);
        }
        return;
      case 29:
        if (column_ > 1) {
          column_ = std::min(column_ - 1, kColumns);
        } else if (row_ > 1 && row_ < kRows) {
          move_to(row_ - 1, kColumns);
        }
        return;
      case 30:
        if (row_ > 1 && row_ < kRows) --row_;
        return;
      case 31:
        if (row_ < kRows - 1) ++row_;
        return;
      default:
        place(c);
    }
  }
  // The glyphs of the codes the runs here place.
  static std::string glyph(unsigned char c) {
    switch (c) {
      case 1:
        return "☺";
      case 3:
        return "♥";
      case 8:
        return "◘";
      case 14:
        return "♫";
      case 16:
        return "►";
      case 20:
        return "¶";
      case 24:
        return "↑";
      case 27:
        return "←";
      case 127:
        return "⌂";
      case 130:
        return "é";
      case 176:
        return "░";
      case 186:
        return "║";
      case 187:
        return "╗";
      case 188:
        return "╝";
      case 200:
        return "╚";
      case 201:
        return "╔";
      case 205:
        return "═";
      case 219:
        return "█";
      case 225:
        return "ß";
      case 255:
        return " ";
      default:
        return std::string(1, static_cast<char>(c));
    }
  }

  std::array<std::array<unsigned char, kColumns>, kRows> cells_;
  int row_ = 1;
  int column_ = 1;
};

void draw_frame(ScreenModel& screen, int left, int right, int top, int bottom) {
  screen.move_to(top, left);
  screen.print("\xC9", true);
  screen.move_to(top, right);
  screen.print("\xBB", true);
  screen.move_to(bottom, left);
  screen.print("\xC8");
  screen.move_to(bottom, right);
  screen.print("\xBC");
  for (int r = top + 1; r <= bottom - 1; ++r) {
    screen.move_to(r, left);
    screen.print("\xBA");
    screen.move_to(r, right);
    screen.print("\xBA");
  }
  std::string bar(static_cast<std::size_t>(right - left - 1), '\xCD');
  screen.move_to(top, left + 1);
  screen.print(bar, true);
  screen.move_to(bottom, left + 1);
  screen.print(bar);
}

std::string padded(int leading, std::string_view words, int trailing = 0) {
  return std::string(leading, ' ') + std::string(words) + std::string(trailing, ' ');
}

void show_work_screen(ScreenModel& screen, std::string_view input, std::string_view output) {
  screen.clear();
  draw_frame(screen, 30, 50, 5, 9);
  screen.move_to(7, 38);
  screen.print("Glem", true);
  screen.move_to(11, 1);
  screen.print("", true);
  screen.print(padded(5, "Glemming blanks space from", 1));
  screen.print(input, true);
  screen.print(padded(5, "New file will be", 1));
  screen.print(output, true);
  screen.print(padded(5, "If no name specified, new file will be FILEOUT.TXT."), true);
  screen.print(padded(5, "AND there will be no left margin.", 1), true);
  screen.print(padded(5, "Setting left margin too high will result in lines wrapping"), true);
  screen.print(padded(5, "to next line on screen."), true);
  screen.print("", true);
}

void show_finish_screen(ScreenModel& screen) {
  screen.move_to(24, 1);
  screen.print(std::string(79, ' '), true);
  screen.move_to(20, 33);
  screen.print("Finished!", true);
  screen.print("", true);
  screen.print(padded(30, "DUBO SOFTWARE", 7), true);
  screen.print(padded(17, "P.O. Box 117, Quill Flats, Zedland 00917"), true);
  screen.print(padded(12, "released on Hollow Lantern Exchange (000) 555-0142"), true);
  screen.print("", true);
  screen.print(padded(9, "If you found this file useful,  please consider donating"), true);
  screen.print(padded(9, "a good file, or a couple of bucks to the VORNEX software"), true);
  screen.print(padded(23, "fund at the address above.", 2), true);
}

// The raw lines of an input that holds no NUL and no Ctrl-Z: a CR ends a
// line, with the LF after it, but not straight after line feeds.
std::vector<std::string> raw_lines(std::string_view input) {
  std::vector<std::string> lines;
  std::string line;
  bool after_line_feeds = false;
  for (std::size_t at = 0; at < input.size(); ++at) {
    char c = input[at];
    if (c == '\r' && !after_line_feeds) {
      lines.push_back(line);
      line.clear();
      if (at + 1 < input.size() && input[at + 1] == '\n') ++at;
      continue;
    }
    after_line_feeds = c == '\n';
    line += c;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A raw line without the spaces at its ends.
std::string_view cleaned(std::string_view raw) {
  std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return raw.substr(first, raw.find_last_not_of(' ') + 1 - first);
}

// The output file: each raw line cleaned, behind the margin's spaces
// (rounded half to even, none below 0), and CR LF.
std::string written_lines(std::string_view input, double margin) {
  const double rounded = std::nearbyint(margin);
  const std::string spaces(rounded <= 0 ? 0 : static_cast<std::size_t>(rounded) % 255, ' ');
  std::string file;
  for (const std::string& raw : raw_lines(input)) {
    file += spaces;
    file += cleaned(raw);
    file += "\r\n";
  }
  return file;
}

std::string upper_cased(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

ScreenModel model_run(std::string_view input, double margin, const std::string& input_name,
                      const std::string& output_name) {
  ScreenModel screen;
  show_work_screen(screen, upper_cased(input_name), upper_cased(output_name));
  bool warned = false;
  for (const std::string& raw : raw_lines(input)) {
    screen.move_to(24, 1);
    screen.print(raw);
    if (!warned && static_cast<double>(cleaned(raw).size()) + margin > 80) {
      warned = true;
      screen.move_to(19, 14);
      screen.print("WARNING!, Line length greater than 80 detected.", true);
    }
  }
  show_finish_screen(screen);
  return screen;
}

// lines: how many, with long lines and codes now and then.
std::string random_input(std::mt19937& random, std::size_t lines) {
  auto pick = [&](std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr unsigned char kOdd[] = {7,   9,   9,   10,  11,  12,  28,  28, 29, 29,
                                           30,  31,  1,   3,   8,   14,  16,  20, 24, 27,
                                           127, 130, 176, 186, 205, 219, 225, 255};
  std::string input;
  for (std::size_t i = 0; i < lines; ++i) {
    std::size_t length = pick(6) == 0 ? 60 + pick(150) : pick(40);
    input.append(pick(4), ' ');
    for (std::size_t n = 0; n < length; ++n) {
      if (pick(8) == 0) {
        input += static_cast<char>(kOdd[pick(std::size(kOdd))]);
      } else if (pick(6) == 0) {
        input += ' ';
      } else {
        input += kLetters[pick(kLetters.size())];
      }
    }
    input.append(pick(3), ' ');
    input += pick(10) == 0 ? "\n\r" : "\r\n";
  }
  return input;
}

// A name of folders of a few letters each and then leaf, of at least
// length characters; the folders are made in dir.
std::string nested_name(std::mt19937& random, std::size_t length, const std::string& leaf,
                        const TempDir& dir) {
  std::string folders;
  while (folders.size() + leaf.size() < length) {
    for (std::size_t n = 1 + random() % 8; n != 0; --n)
      folders += static_cast<char>('a' + random() % 26);
    folders += '/';
  }
  std::filesystem::create_directories(dir / folders);
  return folders + leaf;
}

// Cases run in groups, each a test of its own, so that the groups go side
// by side; GLEM2_CONSOLE_MODEL_CASES asks for more cases in each.
constexpr int kGroups = 3;

int cases_a_group() {
  const char* cases = std::getenv("GLEM2_CONSOLE_MODEL_CASES");
  return cases != nullptr ? std::atoi(cases) : 3;
}

class ConsoleModel : public testing::TestWithParam<int> {};

// Each case runs in an 80 by 25 pane and, for every third, in a larger one
// too, where the screen stands as a block in the rows from the top.
TEST_P(ConsoleModel, RandomRunsShowAsTheRulesSay) {
  REQUIRE_TOOL("tmux");
  const int cases = cases_a_group();
  for (int seed = GetParam() * cases + 1; seed <= (GetParam() + 1) * cases; ++seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    // Every third a file long enough to be read ahead and printed apart.
    std::string input =
        random_input(random, seed % 3 == 2 ? 4'000 + random() % 4'000 : random() % 40);
    static constexpr double kMargins[] = {0, 4, 2.5, 30, 81};
    double margin = kMargins[seed % std::size(kMargins)];
    std::string margin_text = margin == 2.5 ? "2.5" : std::to_string(static_cast<int>(margin));
    // Names of 40 to 75 characters now and then, around the lengths that
    // push the work screen's texts down a row.
    const bool long_names = seed % 4 == 1;
    const std::size_t input_length = 40 + random() % 36;
    const std::size_t output_length = 40 + random() % 36;
    std::vector<std::pair<int, int>> sizes = {{kColumns, kRows}};
    if (seed % 3 == 0) sizes.push_back({100, 30});
    for (auto [columns, rows] : sizes) {
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << ", margin " << margin_text << ", " << columns << "x"
                   << rows << ", " << input.size() << " bytes");
      TempDir dir;
      std::mt19937 naming(static_cast<std::uint32_t>(seed));
      std::string input_name =
          long_names ? nested_name(naming, input_length, "in.txt", dir) : "in.txt";
      std::string output_name =
          long_names ? nested_name(naming, output_length, "out.txt", dir) : "out.txt";
      dir.write(input_name, input);
      ScreenModel screen = model_run(input, margin, input_name, output_name);
      TmuxPane pane(dir, glem2_command({input_name, output_name, margin_text}), columns, rows);
      // A bound for a loaded machine only: a long run under a sanitizer is slow.
      ASSERT_EQ(pane.wait_for_exit(std::chrono::seconds(90)), 0);
      std::vector<std::string> seen = pane.rows();
      std::vector<std::string> want = screen.rows();
      want.resize(static_cast<std::size_t>(rows));
      seen.resize(static_cast<std::size_t>(rows));
      for (int r = 0; r < rows; ++r) EXPECT_EQ(seen[r], want[r]) << "row " << r + 1;
      EXPECT_EQ(pane.cursor(), screen.cursor());
      EXPECT_TRUE(dir.read(output_name) == written_lines(input, margin)) << "the output file";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, ConsoleModel, testing::Range(0, kGroups));

}  // namespace
}  // namespace glem2::blackbox
