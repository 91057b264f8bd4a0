#pragma once

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "screen/line_run.h"
#include "screen/text_screen.h"

namespace glem2 {

// The cells a line of glyphs and tabs takes from column 1 on the cell
// screen, a byte at a time: a tab goes on to the next multiple of eight.
// At most LineRun::kManyCells.
inline std::uint8_t cells_of(const std::string& text) {
  std::size_t cells = 0;
  for (char c : text) cells += c == '\t' ? 8 - cells % 8 : 1;
  return static_cast<std::uint8_t>(std::min<std::size_t>(cells, LineRun::kManyCells));
}

// Raw lines laid out as the run keeps them: each followed by CR LF, with
// its entry and its cells.
struct BuiltRun {
  std::string bytes;
  std::string entries;
  std::basic_string<std::uint8_t> cells;
  std::vector<std::pair<std::string, Codes>> lines;

  void add(const std::string& text) {
    Codes codes = Codes::kNone;
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 32) continue;
      codes = c == '\t' && codes != Codes::kAny ? Codes::kTabs : Codes::kAny;
    }
    std::uint16_t entry = LineRun::entry(text.size(), codes);
    entries.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    bytes += text + "\r\n";
    cells.push_back(cells_of(text));
    lines.emplace_back(text, codes);
  }
  LineRun run() const { return LineRun{bytes.data(), entries.data(), lines.size(), cells.data()}; }
  // The run where the lines' cells are not known.
  LineRun run_without_cells() const { return LineRun{bytes.data(), entries.data(), lines.size()}; }
  // What the run must give: its lines printed at the row one after the other.
  void print_in_turn(TextScreen& screen, int row) const {
    for (const auto& [text, codes] : lines) screen.print_at_row(row, text, codes == Codes::kNone);
  }
};

// Lines of glyphs, spaces, tabs and codes that act, mostly shorter than a
// row, some far longer.
inline BuiltRun random_run(std::mt19937& random) {
  static const char kBytes[] = {'a', 'b', ' ', '\xdb', '\t', '\x0B', '\x0C', '\x01'};
  BuiltRun built;
  std::size_t count = 1 + random() % 40;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t size = random() % 4 == 0 ? random() % 300 : random() % 81;
    std::string text(size, 'x');
    // Glyphs alone, glyphs and tabs, or any of the bytes.
    std::size_t kinds = std::array<std::size_t, 3>{4, 5, std::size(kBytes)}[random() % 3];
    for (char& c : text) c = kBytes[random() % kinds];
    built.add(text);
  }
  return built;
}

}  // namespace glem2
