#pragma once

#include <cstddef>
#include <cstdint>

#include "host/file_system.h"

namespace glem2::host {

// What became of the blocks handed over for a later write. When one
// failed, the ones after it were not written.
struct LateWrites {
  std::uint64_t written = 0;  // blocks taken in full
  bool failed = false;
  std::uint64_t failed_block = 0;  // counted from 0 in the order handed over
  std::size_t size = 0;            // the length of the failed block
  Transfer sent;                   // what write() would have given for it
};

// Takes the blocks of an ordinary file to be written behind the run.
class LateWriter {
 public:
  virtual ~LateWriter() = default;
  // Hands a block over to be written after the ones handed over before it
  // and returns at once; false when the handle is only written at once.
  virtual bool write_later(int handle, const char* bytes, std::size_t size) = 0;
  // count blocks of size bytes that lie one after the other, as count
  // calls of write_later would hand them over: how many went, all of them
  // or none.
  virtual std::size_t write_blocks_later(int handle, const char* bytes, std::size_t size,
                                         std::size_t count) {
    std::size_t handed = 0;
    while (handed != count && write_later(handle, bytes + handed * size, size)) ++handed;
    return handed;
  }
  // wait: until every block handed over is written or dropped.
  virtual LateWrites late_writes(int handle, bool wait) = 0;
};

}  // namespace glem2::host
