// Writes a deterministic benchmark input and the output that glem2 must
// make of it: CR LF lines with leading and trailing spaces, tabs, blank
// lines and some lines longer than 80 characters, or, with "short", lines
// of a few words.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {"the",  "quick",  "brown",  "fox",  "jumps", "over", "lazy", "dog",
                              "glem", "margin", "screen", "line", "text",  "file", "tab",  "space"};

std::string body(Random& random, bool short_lines) {
  if (random.below(20) == 0) return "";
  int words = short_lines               ? 1 + random.below(5)
              : random.below(13) == 0 ? 15 + random.below(12)
                                      : 1 + random.below(14);
  std::string text = random.below(10) == 0 ? "\t" : "";
  for (int i = 0; i < words; ++i) {
    if (i != 0) text += random.below(15) == 0 ? "\t" : " ";
    text += kWords[random.below(16)];
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "short")) {
    std::cerr << "usage: make_input BYTES MARGIN INPUT REFERENCE [short]\n";
    return 2;
  }
  // short: lines of one to five words, under 40 bytes on average.
  bool short_lines = argc == 6;
  long long size = std::atoll(argv[1]);
  int margin = std::atoi(argv[2]);
  std::ofstream input(argv[3], std::ios::binary);
  std::ofstream reference(argv[4], std::ios::binary);
  Random random(20261223);
  std::string spaces(static_cast<std::size_t>(margin % 255), ' ');
  long long written = 0;
  while (written < size) {
    std::string clean = body(random, short_lines);
    std::string line =
        std::string(random.below(7), ' ') + clean + std::string(random.below(5), ' ');
    if (clean.empty() && random.below(2) == 0) line = std::string(random.below(30), ' ');
    input << line << "\r\n";
    reference << spaces << clean << "\r\n";
    written += static_cast<long long>(line.size()) + 2;
  }
  return input && reference ? 0 : 1;
}
