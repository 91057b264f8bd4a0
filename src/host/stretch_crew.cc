#include "host/stretch_crew.h"

#include <algorithm>
#include <thread>

#include "host/start_threads.h"
#include "host/thread_signals.h"

namespace glem2::host {

namespace {

// The caller's wait for the next stretch spins for about twice the time a
// stretch of 64 KiB takes to be read and digested: a sleep and a wake-up
// for each would cost more than the wait (side by side, spins of 20 µs
// took more than twice the time of these).
constexpr std::chrono::microseconds kReadySpin{500};
// How often a worker looks whether its slot is free, once its spin is over.
constexpr std::chrono::microseconds kSlotLook{50};

}  // namespace

StretchCrew::StretchCrew(Reader reader, Work work, const Shape& shape, std::size_t workers)
    : reader_(std::move(reader)),
      work_(std::move(work)),
      shape_(shape),
      slots_(std::max<std::size_t>(shape.slots, 1)),
      slot_size_(shape.lead + shape.stretch + shape.beyond),
      ready_spin_(true, kReadySpin) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].bytes.reset(new char[slot_size_]);
    slots_[i].free_for.store(i);
  }
  start_threads(threads_, workers, [this] { help(); });
}

// Only the taker sleeps, and it is the one that ends the crew: the workers
// see the close when they next look.
StretchCrew::~StretchCrew() {
  closing_.store(true);
  for (std::thread& thread : threads_) thread.join();
}

template <typename Done>
void StretchCrew::wait(const BriefSpin& spin, Done&& done) {
  if (spin.until(done)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  sleepers_.fetch_add(1);
  changed_.wait(lock, done);
  sleepers_.fetch_sub(1);
}

// What was stored before this is seen by a sleeper: it looks again under
// the lock, after it counted itself.
void StretchCrew::wake() {
  if (sleepers_.load() == 0) return;
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

void StretchCrew::help() {
  block_outside_signals();
  while (fill(next_to_read_.fetch_add(1))) {
  }
}

bool StretchCrew::fill(std::uint64_t n) {
  Slot& slot = slots_[n % slots_.size()];
  auto may_fill = [&] { return slot.free_for.load() == n || n >= end_.load() || closing_.load(); };
  // A worker that waits for its slot is ahead of the taker, who is not to
  // pay for a wake-up when it gives the slot back: the worker looks again
  // now and then instead.
  if (!slot_spin_.until(may_fill)) {
    while (!may_fill()) std::this_thread::sleep_for(kSlotLook);
  }
  if (n >= end_.load() || closing_.load()) return false;
  const std::uint64_t begin = shape_.from + n * shape_.stretch;
  const std::uint64_t at = begin - std::min<std::uint64_t>(shape_.lead, begin - shape_.from);
  const std::size_t own_end = static_cast<std::size_t>(begin - at) + shape_.stretch;
  const std::size_t want = own_end + shape_.beyond;
  Transfer read;
  while (read.count < want) {
    Transfer more = reader_(slot.bytes.get() + read.count, want - read.count, at + read.count);
    read.count += more.count;
    if (more.cause != Cause::kNone) {
      read.cause = more.cause;
      read.host_error = more.host_error;
      break;
    }
    if (more.count == 0) break;
  }
  slot.at = at;
  slot.read = read;
  if (read.count != 0) work_(n % slots_.size(), slot.bytes.get(), read.count, at);
  const bool last = read.cause != Cause::kNone || read.count < own_end;
  if (last) {
    std::uint64_t end = end_.load();
    while (n + 1 < end && !end_.compare_exchange_weak(end, n + 1)) {
    }
  }
  slot.ready.store(n + 1);
  wake();
  return !last;
}

bool StretchCrew::next(Stretch& stretch) {
  const std::uint64_t n = next_to_take_;
  if (n >= end_.load()) return false;
  if (threads_.empty()) fill(n);
  Slot& slot = slots_[n % slots_.size()];
  wait(ready_spin_, [&] { return slot.ready.load() == n + 1; });
  ++next_to_take_;
  stretch.slot = n % slots_.size();
  stretch.at = slot.at;
  stretch.begin = shape_.from + n * shape_.stretch;
  stretch.bytes = slot.bytes.get();
  stretch.read = slot.read;
  return true;
}

void StretchCrew::give_back(std::size_t slot) {
  slots_[slot].free_for.fetch_add(slots_.size());
}

}  // namespace glem2::host
