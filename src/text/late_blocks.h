#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "host/late_writer.h"
#include "text/open_file.h"

namespace glem2 {

// The blocks of one ordinary disk file that go to the host to be written
// behind the run, and how far they have come. Its counts are what the
// run reads to follow the file; it raises nothing itself: a failed block
// comes back to the writer, which meets it as at the block's own write.
class LateBlocks {
 public:
  void allow() { allowed_ = true; }
  // No block is handed over any more; those handed over are still looked at.
  void stop() { allowed_ = false; }
  // What takes the blocks; without one, every block is written at once.
  void set_writer(host::LateWriter* writer) { writer_ = writer; }

  // Whether the file's blocks go to be written behind: the first file
  // whose block asks while late writes are allowed, if ordinary() (asked
  // once) says it is a plain, ordinary disk file.
  template <class Ordinary>
  bool takes(int number, OpenFile& file, Ordinary&& ordinary) {
    if (!allowed_ || writer_ == nullptr) return false;
    if (file.late == OpenFile::Late::kUnasked) decide(number, file, number_ == 0 && ordinary());
    return file.late == OpenFile::Late::kYes;
  }
  // A block of size bytes, or count full blocks of that size that lie one
  // after the other, as count calls would hand them over: how many went,
  // fewer when the host writes the file's blocks at once from there on.
  std::size_t hand_over(const OpenFile& file, const char* bytes, std::size_t size,
                        std::size_t count = 1);
  // A look now and then lets the run follow without a look at every block:
  // once the count handed over since it was before passes a multiple of
  // kLookEvery.
  bool look_due_since(std::uint64_t before) const {
    return handed_ / kLookEvery != before / kLookEvery;
  }
  // How far the blocks have come; with wait, once every one is written or
  // has failed. A failed block comes back, and the file is forgotten.
  std::optional<host::LateWrites> look(bool wait);

  // The file written behind, 0 while none is.
  int number() const { return number_; }
  // A file written behind later counts its blocks from 0, as its host
  // does.
  void forget();

  // How many blocks have been handed over, counted from 0 for the file
  // written behind now; 0 while none is.
  std::uint64_t handed() const { return handed_; }
  // Of them, how many are known written.
  std::uint64_t written() const { return written_; }
  // Whether a file is written behind now; when none is, every block handed
  // over is written or has failed.
  bool writing_behind() const { return number_ != 0; }
  // The place of the block written behind that failed, once, after its
  // error has risen: every block before it was written.
  std::optional<std::uint64_t> take_failure() { return std::exchange(failure_, std::nullopt); }
  bool failure_waits() const { return failure_.has_value(); }
  // The place of the failed block while its failure waits to be taken.
  std::optional<std::uint64_t> waiting_failure() const { return failure_; }

 private:
  static constexpr std::uint64_t kLookEvery = 32;

  void decide(int number, OpenFile& file, bool late);

  bool allowed_ = false;
  host::LateWriter* writer_ = nullptr;
  int number_ = 0;
  int handle_ = -1;
  std::uint64_t handed_ = 0;
  std::uint64_t written_ = 0;
  std::optional<std::uint64_t> failure_;
};

}  // namespace glem2
