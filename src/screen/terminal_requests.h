#pragma once

#include "base/checkpoint.h"
#include "host/key_events.h"
#include "screen/printer_echo.h"
#include "screen/renderer.h"

namespace glem2 {

// The requests that keys, signals and the refresh timer note, acted on at
// the checkpoint that finds them without moving the run: the terminal
// catches up with the screen (or is drawn again after a resize), the
// printer echo switches, a pause holds. A break is only reported; the run
// carries it out.
class TerminalRequests : public AttentionHandler {
 public:
  // renderer: null in stream mode.
  TerminalRequests(host::KeyEvents& keys, Renderer* renderer, PrinterEcho& echo)
      : keys_(keys), renderer_(renderer), echo_(echo) {}

  bool on_attention() override;

 private:
  host::KeyEvents& keys_;
  Renderer* renderer_;
  PrinterEcho& echo_;
};

}  // namespace glem2
