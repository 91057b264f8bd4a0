#include "run/requests.h"

#include "host/terminal.h"
#include "run/fatal_report.h"

namespace glem2 {

void Requests::on_attention() {
  // A request is acted on where the file stands: the screen catches up
  // with the blocks written behind first.
  run_.writer.wait_for_late_writes();
  unsigned requests = keys_.take_requests();
  if (requests & attention::kResize && renderer_) {
    renderer_->resize(Terminal::size_of(1).value_or(TerminalSize{}));
  }
  if (requests & attention::kPrinterToggle) echo_.toggle();
  if (requests & attention::kPause) {
    if (renderer_) renderer_->refresh();
    keys_.wait_while_paused();
    // A break key during the pause only ended it; a break signal still
    // breaks.
    requests |= keys_.take_requests();
  }
  if (requests & attention::kRefresh && renderer_) renderer_->refresh();
  if (requests & attention::kBreak && !run_.state.ending) carry_out_break(run_);
}

}  // namespace glem2
