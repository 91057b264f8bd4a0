#include "run/held_records.h"

namespace glem2 {

// Every record begins with a mark, and so does each count of blocks within
// it, so that a record can be cut where the effects after a block begin.
char* HeldRecords::room(std::uint64_t blocks, std::size_t size) {
  const bool opens = held_ == 0 || nth(held_ - 1).size + size > host::RecordsBehind::kMostBytes;
  if (opens) {
    if (held_ == kMostHeld) return nullptr;
    printing_.room_after(held_);
    nth(held_) = Record{0, blocks};
    ++held_;
  }
  Record& open = nth(held_ - 1);
  if (opens || marks_.back().blocks != blocks) {
    marks_.push_back({first_record_ + held_ - 1, open.size, blocks});
  }
  char* at = printing_.held_bytes(held_ - 1) + open.size;
  open.size += size;
  open.last = blocks;
  return at;
}

void HeldRecords::release_first(std::size_t size, bool here) {
  const char* bytes = printing_.held_bytes(0);
  first_ = (first_ + 1) % kMostHeld;
  --held_;
  ++first_record_;
  while (first_mark_ < marks_.size() && marks_[first_mark_].record < first_record_) ++first_mark_;
  if (first_mark_ >= kMostHeld) {
    marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(first_mark_));
    first_mark_ = 0;
  }
  if (!here) {
    printing_.hand_over(size);
    return;
  }
  // Its slot goes empty, and stays as it is until the run asks for room
  // again: the run shows the record from where it lies.
  printing_.hand_over(0);
  here_(bytes, size);
}

void HeldRecords::release_through(std::uint64_t blocks, bool here) {
  while (held_ != 0 && nth(0).last <= blocks) release_first(nth(0).size, here);
}

void HeldRecords::release_full_through(std::uint64_t blocks, bool here) {
  while (held_ > 1 && nth(0).last <= blocks) release_first(nth(0).size, here);
}

void HeldRecords::release_before_failure(std::uint64_t failed, bool here) {
  release_through(failed, here);
  if (held_ != 0) {
    // The first held record ends past the failed block: it goes up to the
    // first effect that came after.
    std::size_t cut = nth(0).size;
    for (std::size_t i = first_mark_; i < marks_.size() && marks_[i].record == first_record_; ++i) {
      if (marks_[i].blocks > failed) {
        cut = marks_[i].at;
        break;
      }
    }
    if (cut != 0) release_first(cut, here);
  }
  drop();
}

}  // namespace glem2
