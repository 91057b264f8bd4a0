#pragma once

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "screen/line_run.h"
#include "screen/text_screen.h"

namespace glem2 {

// Raw lines laid out as the run keeps them: each followed by CR LF, with
// its entry.
struct BuiltRun {
  std::string bytes;
  std::string entries;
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
    lines.emplace_back(text, codes);
  }
  LineRun run() const { return LineRun{bytes.data(), entries.data(), lines.size()}; }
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
