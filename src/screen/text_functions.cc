/*
 * Builds short texts by value: a negative count raises an error, and a code over one byte is cut
 * down by repeat_char but refused by char_text.
 */
#include "screen/text_functions.h"

#include "base/run_error.h"

namespace glem2 {

std::string repeat_char(int count, int code) {
  if (count < 0) throw RunError(err::kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF));
}

std::string char_text(int code) {
  if (code < 0 || code > 255) throw RunError(err::kIllegalFunctionCall);
  return std::string(1, static_cast<char>(code));
}

std::string spaces(int count) {
  return repeat_char(count, ' ');
}

}  // namespace glem2
