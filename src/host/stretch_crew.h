#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/brief_spin.h"
#include "host/file_system.h"

namespace glem2::host {

// Reads an ordinary file a stretch at a time on several threads, and has
// each stretch worked on, by a function the caller gives, on the thread
// that read it: the cores share the work on the file's bytes while the
// caller takes the stretches one after the other, in the file's order.
// Stretch n starts at from + n * stretch; its slot holds it from lead
// bytes before that (none before from) to beyond bytes after its end, as
// far as the file goes. A stretch is the last when its read brings less
// than its own bytes, or fails: the caller meets that read in its place,
// and no stretch after it.
class StretchCrew {
 public:
  // Reads up to size bytes at the offset, as one pread would.
  using Reader = std::function<Transfer(char* bytes, std::size_t size, std::uint64_t at)>;
  // Works on slot's stretch, read into bytes from offset at on; count is
  // what the read brought. Must not throw.
  using Work =
      std::function<void(std::size_t slot, const char* bytes, std::size_t count, std::uint64_t at)>;

  struct Shape {
    std::uint64_t from = 0;
    std::size_t stretch = 64 * 1024;
    std::size_t lead = 0;
    std::size_t beyond = 0;
    std::size_t slots = 2;
  };

  // workers: threads to start; fewer where no more can be had, and with
  // none, each stretch is read and worked on by next().
  StretchCrew(Reader reader, Work work, const Shape& shape, std::size_t workers);
  ~StretchCrew();
  StretchCrew(const StretchCrew&) = delete;
  StretchCrew& operator=(const StretchCrew&) = delete;

  std::size_t workers() const { return threads_.size(); }

  // The next stretch in the file's order, read and worked on: its slot,
  // where its bytes start in the file (the lead's first), where its own
  // bytes start, and its read. The slot stays the caller's until given
  // back: stretch n's slot is given back before stretch n + slots is asked
  // for, the slots being taken in turn. False past the last stretch.
  struct Stretch {
    std::size_t slot = 0;
    std::uint64_t at = 0;
    std::uint64_t begin = 0;
    const char* bytes = nullptr;
    Transfer read;
  };
  bool next(Stretch& stretch);
  // The slot goes back to be read into again.
  void give_back(std::size_t slot);

 private:
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::uint64_t at = 0;
    Transfer read;
    // The stretch that may be read into it next, and the one it holds
    // ready plus one.
    std::atomic<std::uint64_t> free_for{0};
    std::atomic<std::uint64_t> ready{0};
  };

  void help();
  // Reads and works on stretch n in its slot, once the slot is free.
  bool fill(std::uint64_t n);
  // The taker's wait for a stretch, and the worker's wake-up of a taker
  // asleep.
  template <typename Done>
  void wait(const BriefSpin& spin, Done&& done);
  void wake();

  Reader reader_;
  Work work_;
  Shape shape_;
  std::vector<Slot> slots_;
  std::size_t slot_size_;
  const BriefSpin slot_spin_;
  const BriefSpin ready_spin_;
  std::atomic<std::uint64_t> next_to_read_{0};
  // The first stretch past the last; none known while it is UINT64_MAX.
  std::atomic<std::uint64_t> end_{UINT64_MAX};
  std::atomic<bool> closing_{false};
  std::uint64_t next_to_take_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<int> sleepers_{0};
  std::vector<std::thread> threads_;
};

}  // namespace glem2::host
