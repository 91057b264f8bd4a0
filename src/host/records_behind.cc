#include "host/records_behind.h"

#include "host/thread_signals.h"

namespace glem2::host {
namespace {

// 512 KiB: room for what the run shows at once when the writer has come on
// by half its ring. The thread wakes once an eighth of it waits, or when
// the run waits for it.
constexpr std::uint64_t kSlots = 128;
constexpr std::uint64_t kWakeAt = kSlots / 8;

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
