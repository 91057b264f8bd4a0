// The line reader over arbitrary bytes split into arbitrary host reads,
// against a plain reading of the same rules over the whole input at once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "support/fake_file_system.h"
#include "support/read_line.h"
#include "text/line_reader.h"

namespace {

// The rules, byte by byte over the whole text: no blocks, no hand-back.
std::vector<std::string> plain_lines(const std::string& input) {
  // Without a Ctrl-Z find gives npos, and substr then takes the whole input.
  std::string text = input.substr(0, input.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string line;
    // A CR right after a LF does not end the line but is kept as text: "a", LF, CR, "b", CR, LF is
    // one line of four characters. Any other byte, a NUL included, clears the flag.
    bool after_line_feeds = false;
    for (;;) {
      // A last line without CR still counts, while a text that ends in CR LF adds no empty line
      // after it.
      if (i == text.size()) break;
      char c = text[i++];
      if (c == '\r' && !after_line_feeds) {
        if (i < text.size() && text[i] == '\n') ++i;
        break;
      }
      after_line_feeds = c == '\n';
      if (c != '\0') line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  glem2::host::FakeFileSystem fs;
  std::size_t sizes = 1 + data[0] % 8;
  for (std::size_t i = 0; i < sizes && i + 1 < size; ++i) {
    // Read sizes run from 1 to 600, so lines and CR LF pairs get split at odd places: byte 100
    // gives 700 % 600 + 1 = 101. The same bytes also stay part of the input.
    fs.read_sizes.push_back(1 + (data[i + 1] * 7) % 600);
  }
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  fs.add_file("/IN.TXT", input);
  glem2::FileTable table;
  glem2::OpenSteps steps(fs, table);
  glem2::DeviceAccess access;
  glem2::FileIo io(fs, access);
  glem2::LineReader reader(steps, io);
  reader.open_for_reading("\\IN.TXT", 1);
  std::vector<std::string> want = plain_lines(input);
  std::size_t index = 0;
  // Only an error ends this loop: 62 must come exactly when the wanted lines are used up, and 5
  // only at a line of kLongestText bytes or more.
  for (;; ++index) {
    std::string line;
    try {
      line = read_line(reader, 1);
    } catch (const glem2::RunError& e) {
      if (e.number() == 5) {
        if (index >= want.size() || want[index].size() < glem2::kLongestText) std::abort();
        return 0;
      }
      if (e.number() != 62 || index != want.size()) std::abort();
      return 0;
    }
    if (index >= want.size() || line != want[index]) std::abort();
    if (line.size() >= glem2::kLongestText) std::abort();
  }
}
