#include "screen/terminal_requests.h"

#include "host/terminal.h"

namespace glem2 {

bool TerminalRequests::on_attention() {
  unsigned requests = keys_.take_requests();
  if (requests & attention::kResize && renderer_) {
    renderer_->resize(host::Terminal::size_of(1).value_or(host::TerminalSize{}));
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
  return (requests & attention::kBreak) != 0;
}

}  // namespace glem2
