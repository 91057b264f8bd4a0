#include "text/whole_lines.h"

#include <cstdint>

#include "base/byte_scan.h"

namespace glem2 {
namespace {

#if defined(GLEM2_VECTOR_SCANS)
// One bit for each of the 32 bytes from at for which Test holds.
template <typename Test>
std::uint32_t mask_of_32(const char* at) {
  return mask_at<Test>(at) | (std::uint32_t{mask_at<Test>(at + 16)} << 16);
}
#endif

}  // namespace

bool WholeLines::next(Line& line) {
  const char* start = at_;
  const char* first = nullptr;   // the first byte that is not a space
  const char* last_end = start;  // just after the last such byte
  bool plain = true;
  bool only_tabs = true;
  const char* stop = nullptr;
#if defined(GLEM2_VECTOR_SCANS)
  // Thirty-two bytes at a time: most lines end in the first look. The
  // bytes a line may end at are control codes, and most lines hold no
  // control code but the CR at their end, so the controls are looked at
  // one by one.
  for (const char* at = start; end_ - at >= 32; at += 32) {
    std::uint32_t space = mask_of_32<Space>(at);
    std::uint32_t control = mask_of_32<SpaceOrControl>(at) & ~space;
    unsigned end_at = 32;
    for (std::uint32_t left = control; left != 0; left &= left - 1) {
      auto i = static_cast<unsigned>(__builtin_ctz(left));
      if (LineSpecial::byte(static_cast<unsigned char>(at[i]))) {
        end_at = i;
        break;
      }
      only_tabs = only_tabs && at[i] == '\t';
    }
    std::uint32_t within = end_at == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << end_at) - 1;
    std::uint32_t glyph = ~space & within;
    plain = plain && (control & within) == 0;
    if (glyph != 0) {
      if (first == nullptr) first = at + __builtin_ctz(glyph);
      last_end = at + (32 - __builtin_clz(glyph));
    }
    if (end_at != 32) {
      stop = at + end_at;
      break;
    }
  }
#else
  for (const char* at = start; at != end_; ++at) {
    auto c = static_cast<unsigned char>(*at);
    if (LineSpecial::byte(c)) {
      stop = at;
      break;
    }
    if (NotSpace::byte(c)) {
      if (first == nullptr) first = at;
      last_end = at + 1;
    }
    plain = plain && !Control::byte(c);
    only_tabs = only_tabs && (!Control::byte(c) || c == '\t');
  }
#endif
  // A line that runs into the block's last bytes takes the long way.
  if (stop == nullptr || end_ - stop < 2 || stop[0] != '\r' || stop[1] != '\n') return false;
  if (first == nullptr) first = last_end = stop;
  line.raw = std::string_view(start, static_cast<std::size_t>(stop - start));
  line.clean = std::string_view(first, static_cast<std::size_t>(last_end - first));
  line.plain = plain;
  line.only_tabs = only_tabs;
  at_ = stop + 2;
  return true;
}

}  // namespace glem2
