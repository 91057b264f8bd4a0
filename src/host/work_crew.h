#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/brief_spin.h"

namespace glem2::host {

// Helpers that share a task with the thread that sets it: the task's parts
// are taken one after the other by whoever is free, the setter among them
// once it finishes the task, and the setter goes on once every part is
// done. Between tasks the helpers spin briefly, then sleep.
class WorkCrew {
 public:
  // A crew of up to helpers threads: fewer where no more can be had.
  // spins: whether a wait spins before it sleeps.
  explicit WorkCrew(std::size_t helpers, bool spins = true);
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  std::size_t helpers() const { return threads_.size(); }
  // Calls part(i) once for each i below parts, on the crew and the caller;
  // returns when every call has returned.
  void share(std::size_t parts, const std::function<void(std::size_t)>& part) {
    start(parts, part);
    finish();
  }
  // share in two steps: the helpers begin the task, and the caller may do
  // other work before it finishes it; part must last until then.
  void start(std::size_t parts, const std::function<void(std::size_t)>& part);
  void finish();

 private:
  void help();
  // Takes and does parts of the task until none is left, or until the
  // task is no longer the one given.
  void take_parts(std::uint32_t task, const std::function<void(std::size_t)>* part,
                  std::size_t parts);

  const BriefSpin spin_;
  std::mutex mutex_;
  std::condition_variable woken_;    // the helpers wait for a task here
  std::condition_variable settled_;  // the setter, for the last part done
  // The task and its parts, under mutex_.
  std::uint32_t task_ = 0;
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;
  bool closing_ = false;
  // The task in the upper half, the next part to take in the lower: a
  // helper that comes late to a task takes no part of the next one.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::size_t> done_{0};
  // The task started and not yet finished, for the caller.
  std::uint32_t started_ = 0;
  const std::function<void(std::size_t)>* started_part_ = nullptr;
  std::size_t started_parts_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace glem2::host
