#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace glem2 {

// What a raw line holds below 32: nothing, only tabs, or any code.
enum class Codes : std::uint8_t { kNone, kTabs, kAny };

// Raw lines that lie one after the other, each followed by two bytes that
// are not its own (its CR LF), with each one's length and the codes it
// holds: the lines of an input block as the run keeps them, to be shown in
// turn.
struct LineRun {
  static constexpr std::uint16_t kLengthBits = 0x3FFF;
  // A block holds no more lines than this.
  static constexpr std::size_t kMostLines = 256;
  static constexpr unsigned kCodesShift = 14;

  static std::uint16_t entry(std::size_t size, Codes codes) {
    return static_cast<std::uint16_t>(size | (static_cast<unsigned>(codes) << kCodesShift));
  }
  static std::size_t size_of(std::uint16_t entry) { return entry & kLengthBits; }
  static Codes codes_of(std::uint16_t entry) { return static_cast<Codes>(entry >> kCodesShift); }

  // A line's cells from column 1, as the cell screen counts them, where
  // more than this.
  static constexpr std::uint8_t kManyCells = 255;

  const char* bytes = nullptr;
  const char* entries = nullptr;  // count entries of two bytes
  std::size_t count = 0;
  // Where known, each line's cells from column 1 as the cell screen counts
  // its glyphs and tabs, kManyCells for any more: counted where the line
  // was read, so that whoever shows it need not look at a tabbed line's
  // bytes to know how far it reaches.
  const std::uint8_t* cells = nullptr;

  // The entry of the line.
  std::uint16_t entry_at(std::size_t line) const {
    std::uint16_t entry;
    std::memcpy(&entry, entries + line * sizeof entry, sizeof entry);
    return entry;
  }

  // Where the last line ends, before its CR LF.
  const char* bytes_end() const {
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) size += size_of(entry_at(i)) + 2;
    return count == 0 ? bytes : bytes + size - 2;
  }

  // Calls show(text, codes) for each line, in order.
  template <class Show>
  void each(Show&& show) const {
    const char* at = bytes;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t entry = entry_at(i);
      std::size_t size = size_of(entry);
      show(std::string_view(at, size), codes_of(entry));
      at += size + 2;
    }
  }
};

}  // namespace glem2
