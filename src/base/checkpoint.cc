#include "base/checkpoint.h"

namespace glem2 {

std::atomic<unsigned> g_attention{0};

namespace {
AttentionHandler* g_handler = nullptr;
}

void set_attention_handler(AttentionHandler* handler) {
  g_handler = handler;
}

void checkpoint_slow() {
  if (g_handler != nullptr) {
    g_handler->on_attention();
  } else {
    g_attention.store(0, std::memory_order_relaxed);
  }
}

}  // namespace glem2
