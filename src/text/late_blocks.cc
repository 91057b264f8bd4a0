/*
 * Picks the one file whose blocks are written behind, passes them to the writer and follows them
 * with two counts, handed and written, which a failure or forget() sets back to 0.
 */
#include "text/late_blocks.h"

namespace glem2 {

void LateBlocks::decide(int number, OpenFile& file, bool late) {
  file.late = late ? OpenFile::Late::kYes : OpenFile::Late::kNo;
  // A refusal marks the file alone; number_ and handle_ keep naming the file already chosen, if
  // there is one.
  if (!late) return;
  number_ = number;
  handle_ = file.handle;
}

std::size_t LateBlocks::hand_over(const OpenFile& file, const char* bytes, std::size_t size,
                                  std::size_t count) {
  // A lone block may be the file's last, shorter than the rest.
  std::size_t handed = count == 1 ? std::size_t{writer_->write_later(file.handle, bytes, size)}
                                  : writer_->write_blocks_later(file.handle, bytes, size, count);
  handed_ += handed;
  return handed;
}

std::optional<host::LateWrites> LateBlocks::look(bool wait) {
  if (number_ == 0 || written_ == handed_) return std::nullopt;
  host::LateWrites late = writer_->late_writes(handle_, wait);
  if (late.failed) {
    allowed_ = false;
    // Kept apart from the counts, so that it outlives forget() until take_failure() fetches it.
    failure_ = late.failed_block;
    forget();
    return late;
  }
  if (late.written > written_) written_ = late.written;
  return std::nullopt;
}

void LateBlocks::forget() {
  number_ = 0;
  handle_ = -1;
  handed_ = 0;
  written_ = 0;
}

}  // namespace glem2
