#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host/byte_sink.h"
#include "screen/text_screen.h"

namespace glem2 {

// The printer echo: while it is on, every text the screen shows also goes
// to printer 1. Each toggle turns it on or off; it is on only when the
// printer could be opened.
class PrinterEcho {
 public:
  // open_printer gives a descriptor for printer 1, or -1; shown is the
  // listener the screen has while the echo is off.
  PrinterEcho(TextScreen& screen, ScreenListener* shown, std::function<int()> open_printer);
  ~PrinterEcho();
  PrinterEcho(const PrinterEcho&) = delete;
  PrinterEcho& operator=(const PrinterEcho&) = delete;

  void toggle();
  void stop();

 private:
  // Passes the screen's events on to the listener that shows them, and
  // each text to the printer.
  class Tap : public ScreenListener {
   public:
    Tap(ScreenListener& next, int fd) : next_(next), fd_(fd), printer_(fd, kPrinterBuffer) {}
    ~Tap() override;
    void before_bell() override { next_.before_bell(); }
    void echo(std::string_view bytes) override;

   private:
    static constexpr std::size_t kPrinterBuffer = 512;
    ScreenListener& next_;
    int fd_;
    host::FdSink printer_;  // goes before the descriptor is closed
  };

  TextScreen& screen_;
  ScreenListener* shown_;
  std::function<int()> open_printer_;
  std::unique_ptr<Tap> tap_;
};

}  // namespace glem2
