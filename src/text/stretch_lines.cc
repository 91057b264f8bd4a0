#include "text/stretch_lines.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace glem2 {

namespace {

// Past a stretch's end, room for the line across it: the digest takes no
// line of more than a block.
constexpr std::size_t kBeyond = 4096;

}  // namespace

StretchLines::StretchLines(host::FileSystem& fs, int handle, std::uint64_t from, std::size_t spaces,
                           std::size_t over, std::size_t workers, bool placed, bool counted)
    : from_(from),
      spaces_(spaces),
      over_(over),
      placed_(placed),
      counted_(counted),
      slots_(2 * std::max<std::size_t>(workers, 1)),
      resume_(from) {
  host::StretchCrew::Shape shape{from, kStretch, 1, kBeyond, slots_.size()};
  crew_ = std::make_unique<host::StretchCrew>(
      [&fs, handle](char* to, std::size_t size, std::uint64_t at) {
        return fs.read_at(handle, to, size, at);
      },
      [this](std::size_t slot, const char* bytes, std::size_t count, std::uint64_t at) {
        digest(slots_[slot], bytes, count, at);
      },
      shape, workers);
}

// The crew stops before the slots it works in go.
StretchLines::~StretchLines() {
  crew_.reset();
}

// A stretch but the first is read from the byte before it on: its first
// line starts after the first line feed from there, which ends the line
// across from the stretch before where that one took it whole.
void StretchLines::digest(Slot& slot, const char* bytes, std::size_t count, std::uint64_t at) try {
  slot.failed = false;
  const bool first_stretch = at == from_;
  const char* first = bytes;
  if (!first_stretch) {
    const void* lf = std::memchr(bytes, '\n', count);
    first = lf == nullptr ? bytes + count : static_cast<const char*>(lf) + 1;
  }
  const char* stop = bytes + std::min(count, (first_stretch ? 0 : 1) + kStretch);
  if (first > stop) first = stop;
  slot.digest.digest(first, stop, bytes + count, spaces_, over_, placed_, counted_);
  slot.first = at + static_cast<std::uint64_t>(first - bytes);
  slot.whole = first + slot.digest.taken() >= stop;
} catch (const std::bad_alloc&) {
  // The lines from here on are read the long way.
  slot.failed = true;
}

const StretchDigest* StretchLines::next() {
  if (held_) {
    crew_->give_back(held_slot_);
    held_ = false;
  }
  if (ended_) return nullptr;
  host::StretchCrew::Stretch stretch;
  if (!crew_->next(stretch)) {
    ended_ = true;
    return nullptr;
  }
  held_ = true;
  held_slot_ = stretch.slot;
  Slot& slot = slots_[stretch.slot];
  if (stretch.read.count == 0 || slot.failed || slot.first != resume_) {
    ended_ = true;
    return nullptr;
  }
  resume_ = slot.first + slot.digest.taken();
  // What a failed read brought is taken as far as its lines go; the
  // reading meets the failure where it goes on.
  ended_ = !slot.whole || stretch.read.cause != host::Cause::kNone;
  return &slot.digest;
}

}  // namespace glem2
