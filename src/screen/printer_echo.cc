/*
 * Toggling on opens the printer and makes a tap the screen's listener; toggling off or destruction
 * puts the earlier listener back.
 */
#include "screen/printer_echo.h"

#include <unistd.h>

namespace glem2 {
namespace {

// Stands in for a null shown_, since the tap holds a reference.
ScreenListener& quiet() {
  static ScreenListener none;
  return none;
}

}  // namespace

PrinterEcho::PrinterEcho(TextScreen& screen, ScreenListener* shown,
                         std::function<int()> open_printer)
    : screen_(screen), shown_(shown), open_printer_(std::move(open_printer)) {}

PrinterEcho::~PrinterEcho() {
  stop();
}

PrinterEcho::Tap::~Tap() {
  printer_.flush();
  ::close(fd_);
}

// Each text reaches the printer whole, as it is shown.
void PrinterEcho::Tap::echo(std::string_view bytes) {
  printer_.write(bytes);
  printer_.flush();
}

void PrinterEcho::toggle() {
  if (tap_) {
    stop();
    return;
  }
  int fd = open_printer_();
  if (fd < 0) return;  // no printer to echo to
  tap_ = std::make_unique<Tap>(shown_ != nullptr ? *shown_ : quiet(), fd);
  screen_.set_listener(tap_.get());
  screen_.set_echo(true);
}

void PrinterEcho::stop() {
  if (!tap_) return;
  // The screen must drop its pointer to the tap before reset destroys it and closes the
  // descriptor.
  screen_.set_listener(shown_);
  screen_.set_echo(false);
  tap_.reset();
}

}  // namespace glem2
