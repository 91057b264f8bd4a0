#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace glem2 {

// The first and the last Word of a run of at least that size, which may
// overlap, loaded before either is stored.
template <class Word>
[[gnu::always_inline]] inline void copy_ends(char* to, const char* from, std::size_t size) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
}

// Asks for bytes another core wrote to be brought near, ahead of their
// first read.
inline void prefetch_bytes(const char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(bytes + at);
}

struct SixteenBytes {
  char bytes[16];
};
struct ThirtyTwoBytes {
  char bytes[32];
};

// Copies of a few dozen bytes, a line's worth, are the most common copies
// of a run; a call into the C library costs more than the copy. Up to 64
// bytes go as two loads and two stores that may overlap; longer ones take
// the library's copy.
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, std::size_t size) {
  if (size > 64) {
    std::memcpy(to, from, size);
  } else if (size >= 32) {
    copy_ends<ThirtyTwoBytes>(to, from, size);
  } else if (size >= 16) {
    copy_ends<SixteenBytes>(to, from, size);
  } else if (size >= 8) {
    copy_ends<std::uint64_t>(to, from, size);
  } else if (size >= 4) {
    copy_ends<std::uint32_t>(to, from, size);
  } else if (size != 0) {
    // 1 to 3 bytes: the first, the middle and the last.
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// The spaces a margin of up to 32 takes from.
inline constexpr char kSpaces[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Spaces, as many as a margin has.
[[gnu::always_inline]] inline void fill_spaces(char* to, std::size_t count) {
  if (count > sizeof kSpaces) {
    std::memset(to, ' ', count);
    return;
  }
  copy_bytes(to, kSpaces, count);
}

struct SixtyFourBytes {
  char bytes[64];
};

// put_margin_line for at most 32 spaces and a text shorter than 64 bytes,
// with 64 bytes readable from the text's start and 96 bytes of room at to:
// the spaces and the text go as whole blocks that may run past the line,
// so that no branch hangs on their lengths.
[[gnu::always_inline]] inline std::size_t put_margin_line_wide(char* to, std::size_t count,
                                                               const char* text, std::size_t size) {
  std::memcpy(to, kSpaces, sizeof kSpaces);
  SixtyFourBytes block;
  std::memcpy(&block, text, sizeof block);
  std::memcpy(to + count, &block, sizeof block);
  to[count + size] = '\r';
  to[count + size + 1] = '\n';
  return count + size + 2;
}

// count spaces, the text and CR LF, as a margin line is written; returns the
// bytes put.
[[gnu::always_inline]] inline std::size_t put_margin_line(char* to, std::size_t count,
                                                          const char* text, std::size_t size) {
  fill_spaces(to, count);
  copy_bytes(to + count, text, size);
  to[count + size] = '\r';
  to[count + size + 1] = '\n';
  return count + size + 2;
}

}  // namespace glem2
