#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/file_system.h"
#include "host/stretch_crew.h"
#include "text/stretch_digest.h"

namespace glem2 {

// The lines of a long ordinary file from a line's start on, read a
// stretch at a time by a crew of threads and digested on the way, for as
// long as each comes where the one before ended and the digest takes
// them all: the reading goes on from the first line it does not, the way
// every line is read.
class StretchLines {
 public:
  static constexpr std::size_t kStretch = 64 * 1024;

  // The lines from offset from on, written with spaces of margin, none
  // whose clean text is over bytes or more; with placed, with their
  // stream's bytes too, with counted, with their cells (StretchDigest).
  StretchLines(host::FileSystem& fs, int handle, std::uint64_t from, std::size_t spaces,
               std::size_t over, std::size_t workers, bool placed = false, bool counted = false);
  ~StretchLines();
  StretchLines(const StretchLines&) = delete;
  StretchLines& operator=(const StretchLines&) = delete;

  // The next stretch's lines; the ones before are given back, so that
  // they must be done with. None once the lines end: the next line, if
  // any, starts at resume().
  const StretchDigest* next();
  std::uint64_t resume() const { return resume_; }
  // The bytes of lines given so far.
  std::uint64_t taken() const { return resume_ - from_; }

 private:
  // Each on cache lines of its own: the workers write their slots' digests
  // at once, a line at a time.
  struct alignas(64) Slot {
    StretchDigest digest;
    std::uint64_t first = 0;  // where its first line starts in the file
    bool whole = false;       // the digest took every line that starts in it
    bool failed = false;      // no memory was to be had for the digest
  };
  void digest(Slot& slot, const char* bytes, std::size_t count, std::uint64_t at);

  std::uint64_t from_;
  std::size_t spaces_;
  std::size_t over_;
  bool placed_;
  bool counted_;
  std::vector<Slot> slots_;
  std::unique_ptr<host::StretchCrew> crew_;
  std::uint64_t resume_;
  bool held_ = false;
  std::size_t held_slot_ = 0;
  bool ended_ = false;
};

}  // namespace glem2
