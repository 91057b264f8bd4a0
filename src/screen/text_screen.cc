#include "screen/text_screen.h"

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

bool TextScreen::fit_needs_line_end(std::size_t length, int used, int width) {
  return used != 0 && length != 0 &&
         (length > kLongestFittingText || static_cast<int>(length) > width - used);
}

}  // namespace glem2
