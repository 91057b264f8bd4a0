/*
 * Holds what both kinds of screen share: a listener that is never null, since a silent one stands
 * in for null, and blanks sent in pieces.
 */
#include "screen/text_screen.h"

#include <algorithm>
#include <string>

namespace glem2 {
ScreenListener* TextScreen::quiet_listener() {
  static ScreenListener none;
  return &none;
}

void TextScreen::set_listener(ScreenListener* listener) {
  listener_ = listener != nullptr ? listener : quiet_listener();
}

void TextScreen::teletype_line(std::size_t count, std::string_view text) {
  std::string line(count, ' ');
  line += text;
  line += "\r\n";
  teletype(line);
}

std::string_view TextScreen::blanks(std::size_t count) {
  static const std::string kBlanks(kLongestFittingText + 1, ' ');
  return std::string_view(kBlanks.data(), count);
}

void TextScreen::print_blanks(std::size_t count) {
  while (count != 0) {
    // No piece may outgrow the static string its view points into: 600 blanks go out as 256, 256
    // and 88.
    std::size_t run = std::min(count, kLongestFittingText + 1);
    place_blanks(blanks(run));
    count -= run;
  }
}

}  // namespace glem2
