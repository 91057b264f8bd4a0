#pragma once

// The scans look at sixteen bytes at a time where the processor has SSE2;
// GLEM2_SCALAR_SCANS compiles that out, so that the byte-at-a-time way is
// tested too.
#if defined(__SSE2__) && !defined(GLEM2_SCALAR_SCANS)
#define GLEM2_VECTOR_SCANS 1
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

namespace glem2 {

#if defined(GLEM2_VECTOR_SCANS)
// One bit for each of the sixteen bytes from at for which Test holds.
template <typename Test>
unsigned mask_at(const char* at) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(Test::block(block)));
}

// One bit for each byte of a text of 16 to 64 bytes for which Test holds.
template <typename Test>
std::uint64_t mask_of(const char* begin, std::size_t size) {
  std::uint64_t mask = 0;
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) mask |= std::uint64_t{mask_at<Test>(begin + at)} << at;
  if (at != size) mask |= std::uint64_t{mask_at<Test>(begin + size - 16)} << (size - 16);
  return mask;
}
#endif

// Finds the first byte of [begin, end) for which Test holds. Where the
// processor has SSE2 the bytes are looked at sixteen at a time by
// Test::block; the hot loops of the line reader and of stream mode spend
// their time here.
template <typename Test>
const char* find_first(const char* begin, const char* end) {
#if defined(GLEM2_VECTOR_SCANS)
  if (end - begin >= 16) {
    for (; end - begin >= 16; begin += 16) {
      if (unsigned mask = mask_at<Test>(begin)) return begin + __builtin_ctz(mask);
    }
    if (begin == end) return end;
    // The last sixteen bytes, overlapping what was looked at already.
    const char* last = end - 16;
    unsigned mask = mask_at<Test>(last) >> (begin - last);
    return mask != 0 ? begin + __builtin_ctz(mask) : end;
  }
#endif
  while (begin != end && !Test::byte(static_cast<unsigned char>(*begin))) ++begin;
  return begin;
}

// find_first where the bytes from floor on are known to be readable: a
// short rest of a longer text is looked at in one step, through the sixteen
// bytes that end at end.
template <typename Test>
const char* find_first_within(const char* floor, const char* begin, const char* end) {
#if defined(GLEM2_VECTOR_SCANS)
  if (end - begin < 16 && end - floor >= 16) {
    const char* last = end - 16;
    unsigned mask = mask_at<Test>(last) >> (begin - last);
    return mask != 0 ? begin + __builtin_ctz(mask) : end;
  }
#else
  (void)floor;
#endif
  return find_first<Test>(begin, end);
}

// Finds the end of [begin, end) after its last byte for which Test holds:
// begin when there is none.
template <typename Test>
const char* find_end_of_last(const char* begin, const char* end) {
#if defined(GLEM2_VECTOR_SCANS)
  for (; end - begin >= 16; end -= 16) {
    if (unsigned mask = mask_at<Test>(end - 16)) return end - 16 + (32 - __builtin_clz(mask));
  }
#endif
  while (end != begin && !Test::byte(static_cast<unsigned char>(end[-1]))) --end;
  return end;
}

// The space.
struct Space {
  static bool byte(unsigned char c) { return c == ' '; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    return _mm_cmpeq_epi8(b, _mm_set1_epi8(' '));
  }
#endif
};

// The space and the control codes, 0 to 32.
struct SpaceOrControl {
  static bool byte(unsigned char c) { return c <= 32; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    return _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(32)), b);
  }
#endif
};

// Every byte but the space.
struct NotSpace {
  static bool byte(unsigned char c) { return c != ' '; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    return _mm_xor_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')), _mm_set1_epi8(-1));
  }
#endif
};

// NUL, LF, CR and Ctrl-Z: the bytes a line reader must look at one by one.
struct LineSpecial {
  static bool byte(unsigned char c) { return c == 0 || c == 10 || c == 13 || c == 26; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    __m128i nul = _mm_cmpeq_epi8(b, _mm_setzero_si128());
    __m128i lf = _mm_cmpeq_epi8(b, _mm_set1_epi8(10));
    __m128i cr = _mm_cmpeq_epi8(b, _mm_set1_epi8(13));
    __m128i eof = _mm_cmpeq_epi8(b, _mm_set1_epi8(26));
    return _mm_or_si128(_mm_or_si128(nul, lf), _mm_or_si128(cr, eof));
  }
#endif
};

// The control codes, 0 to 31: a text without any is plain glyphs.
struct Control {
  static bool byte(unsigned char c) { return c < 32; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    return _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(31)), b);
  }
#endif
};

// Where a line's text ends (the first NUL, LF, CR or Ctrl-Z) and whether
// any control code comes before that point, found in one pass.
struct LineScan {
  const char* stop;
  bool plain;
};

inline LineScan scan_line(const char* begin, const char* end) {
#if defined(GLEM2_VECTOR_SCANS)
  if (end - begin >= 16) {
    unsigned controls = 0;
    auto look = [&](const char* at, unsigned skip) -> const char* {
      unsigned special = mask_at<LineSpecial>(at);
      unsigned control = mask_at<Control>(at);
      special = special >> skip << skip;
      control = control >> skip << skip;
      if (special == 0) {
        controls |= control;
        return nullptr;
      }
      unsigned before = (1u << __builtin_ctz(special)) - 1;
      controls |= control & before;
      return at + __builtin_ctz(special);
    };
    for (; end - begin >= 16; begin += 16) {
      if (const char* stop = look(begin, 0)) return {stop, controls == 0};
    }
    if (begin != end) {
      // The last sixteen bytes, overlapping what was looked at already.
      const char* last = end - 16;
      if (const char* stop = look(last, static_cast<unsigned>(begin - last))) {
        return {stop, controls == 0};
      }
    }
    return {end, controls == 0};
  }
#endif
  bool plain = true;
  for (; begin != end; ++begin) {
    auto c = static_cast<unsigned char>(*begin);
    if (LineSpecial::byte(c)) break;
    if (Control::byte(c)) plain = false;
  }
  return {begin, plain};
}

// The tab, which moves the stream column to its next stop.
struct Tab {
  static bool byte(unsigned char c) { return c == 9; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    return _mm_cmpeq_epi8(b, _mm_set1_epi8(9));
  }
#endif
};

// NUL and 10 to 13: the bytes at which stream mode stops copying. A tab is
// copied as it is and only moves the column.
struct StreamBreak {
  static bool byte(unsigned char c) { return c == 0 || (c >= 10 && c <= 13); }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    __m128i nul = _mm_cmpeq_epi8(b, _mm_setzero_si128());
    __m128i shifted = _mm_sub_epi8(b, _mm_set1_epi8(10));
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(3)), shifted);
    return _mm_or_si128(nul, low);
  }
#endif
};

// The four codes a teletype acts on: bell, backspace, line feed and
// carriage return.
struct TeletypeControl {
  static bool byte(unsigned char c) { return c == 7 || c == 8 || c == 10 || c == 13; }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    __m128i low =
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(7)), _mm_cmpeq_epi8(b, _mm_set1_epi8(8)));
    __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(10)), _mm_cmpeq_epi8(b, _mm_set1_epi8(13)));
    return _mm_or_si128(low, ends);
  }
#endif
};

// The ten codes that act on the screen instead of showing a glyph: 7, 9 to
// 13 and 28 to 31.
struct ScreenControl {
  static bool byte(unsigned char c) {
    return c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31);
  }
#if defined(GLEM2_VECTOR_SCANS)
  static __m128i block(__m128i b) {
    auto within = [&](char low, char span) {
      __m128i shifted = _mm_sub_epi8(b, _mm_set1_epi8(low));
      return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(span)), shifted);
    };
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(7)), within(9, 4)),
                        within(28, 3));
  }
#endif
};

}  // namespace glem2
