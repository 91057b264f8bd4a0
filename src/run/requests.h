#pragma once

#include "base/checkpoint.h"
#include "host/key_events.h"
#include "run/printer_echo.h"
#include "run/run_state.h"
#include "screen/renderer.h"
#include "text/line_writer.h"

namespace glem2 {

// What the run does with the requests that keys, signals and the refresh
// timer note, at the checkpoint that finds them.
class Requests : public AttentionHandler {
 public:
  // renderer: null in stream mode.
  Requests(RunContext& run, KeyEvents& keys, Renderer* renderer, PrinterEcho& echo)
      : run_(run), keys_(keys), renderer_(renderer), echo_(echo) {}

  void on_attention() override;

 private:
  RunContext& run_;
  KeyEvents& keys_;
  Renderer* renderer_;
  PrinterEcho& echo_;
};

}  // namespace glem2
