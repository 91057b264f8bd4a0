#include "host/records_behind.h"

#include "host/thread_signals.h"

namespace glem2::host {
namespace {

// 1 MiB: room for what the run holds back while the writer is a full ring
// behind, and for what it has handed over meanwhile. The thread wakes once
// sixteen records wait, or when the run waits for it.
constexpr std::uint64_t kSlots = 256;
constexpr std::uint64_t kWakeAt = 16;
static_assert(RecordsBehind::kMostHeld < kSlots);

}  // namespace

RecordsBehind::RecordsBehind(Act act)
    : act_(std::move(act)), ring_(kMostBytes, kSlots, kWakeAt), thread_([this] { consume(); }) {}

RecordsBehind::~RecordsBehind() {
  settle();
  ring_.close();
  thread_.join();
}

void RecordsBehind::settle() {
  std::uint64_t put = ring_.put_count();
  if (ring_.taken() != put) ring_.wait_until_taken(put);
}

// A record is taken once acted on, so that what was taken has been done.
void RecordsBehind::consume() {
  block_outside_signals();
  while (ring_.wait_for_block()) {
    act_(ring_.front_bytes(), ring_.front().count);
    ring_.take();
  }
}

}  // namespace glem2::host
