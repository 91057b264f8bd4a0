#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/records_behind.h"

namespace glem2 {

// The effects printed apart from the run, written in place into the
// records that go to be printed, each with the count of output blocks
// handed over when it happened. A record is held until every block handed
// over before its last effect is known written, so that what is printed
// never runs ahead of the file; after a failed block, only what came
// before it goes. The effects come with counts that never go down.
class HeldRecords {
 public:
  // Acts on a record where the run must show it itself; may raise.
  using Here = std::function<void(const char* bytes, std::size_t size)>;

  HeldRecords(host::RecordsBehind& printing, Here here) : printing_(printing), here_(here) {}

  // Room for an effect of size bytes, at most a record's, that happened
  // with blocks handed over; none while as many records are held as may
  // be.
  char* room(std::uint64_t blocks, std::size_t size);
  bool holding() const { return held_ != 0; }
  // Whether a full record is held whose effects all came with at most
  // blocks handed over.
  bool full_one_ready(std::uint64_t blocks) const {
    return held_ > 1 && records_[first_].last <= blocks;
  }
  // Hands over, or with here shows by the run, the held records whose
  // effects all came with at most blocks handed over. A record counts as
  // gone before the run shows it: a raise leaves the rest held.
  void release_through(std::uint64_t blocks, bool here);
  // The same for the full ones alone: the record being filled stays.
  void release_full_through(std::uint64_t blocks, bool here);
  // After the block of that place failed: what came with at most it goes,
  // the rest never.
  void release_before_failure(std::uint64_t failed, bool here);
  // Forgets every held record.
  void drop() {
    held_ = 0;
    marks_.clear();
    first_mark_ = 0;
  }

 private:
  static constexpr std::size_t kMostHeld = host::RecordsBehind::kMostHeld;
  struct Record {
    std::size_t size;
    std::uint64_t last;  // the blocks handed over at its last effect
  };
  // Where the effects of a count of blocks begin.
  struct Mark {
    std::uint64_t record;  // counted from the first record ever held
    std::size_t at;
    std::uint64_t blocks;
  };

  Record& nth(std::size_t n) { return records_[(first_ + n) % kMostHeld]; }
  void release_first(std::size_t size, bool here);

  host::RecordsBehind& printing_;
  Here here_;
  Record records_[kMostHeld];
  std::size_t first_ = 0;
  std::size_t held_ = 0;
  std::uint64_t first_record_ = 0;  // the count of the first held record
  std::vector<Mark> marks_;
  std::size_t first_mark_ = 0;
};

}  // namespace glem2
