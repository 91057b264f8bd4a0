/*
 * Passes pending requests through the gate, then to the handler, and turns its true answer into a
 * BreakRaised.
 */
#include "base/checkpoint.h"

namespace glem2 {

std::atomic<unsigned> g_attention{0};

namespace {
AttentionHandler* g_handler = nullptr;
AttentionGate* g_gate = nullptr;
bool g_breaks_held = false;
}  // namespace

void set_attention_handler(AttentionHandler* handler) {
  g_handler = handler;
}

void set_attention_gate(AttentionGate* gate) {
  g_gate = gate;
}

void hold_breaks(bool held) {
  g_breaks_held = held;
}

void checkpoint_slow() {
  if (g_gate != nullptr) g_gate->before_requests();
  if (g_handler == nullptr) {
    // Without a handler the requests are dropped, or each later checkpoint would land here again.
    g_attention.store(0, std::memory_order_relaxed);
    return;
  }
  // The handler is asked first, so requests are still taken while breaks are held.
  if (g_handler->on_attention() && !g_breaks_held) throw BreakRaised{};
}

}  // namespace glem2
