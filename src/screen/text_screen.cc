#include "screen/text_screen.h"

namespace glem2 {
namespace {

// A text this long starts on a fresh row whatever room is left.
constexpr std::size_t kLongText = 256;

}  // namespace

ScreenListener* TextScreen::quiet_listener() {
  static ScreenListener none;
  return &none;
}

void TextScreen::set_listener(ScreenListener* listener) {
  listener_ = listener != nullptr ? listener : quiet_listener();
}

bool TextScreen::fit_needs_line_end(std::size_t length, int used, int width) {
  return used != 0 && length != 0 &&
         (length >= kLongText || static_cast<int>(length) > width - used);
}

}  // namespace glem2
