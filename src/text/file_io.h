#pragma once

#include <string_view>

#include "host/file_system.h"
#include "text/devices.h"
#include "text/open_file.h"

namespace glem2 {

// Moves bytes between a file's buffer and where its bytes go.
class FileIo {
 public:
  FileIo(host::FileSystem& fs, DeviceAccess& access) : fs_(fs), access_(access) {}
  // Waits for input from a terminal, pipe or keyboard; a request to act
  // (a break) is taken at once.
  // The next block goes to the file's buffer, or stays where the host
  // lends it, perhaps with blocks after it: file.data says where they lie,
  // file.lent how many and where their notes do.
  host::Transfer read_block(OpenFile& file);
  host::Transfer write(OpenFile& file, const char* bytes, std::size_t size);
  // count spaces, the text and CR LF to the console, as one write.
  void console_line(std::size_t count, std::string_view text);
  host::FileSystem& fs() { return fs_; }
  DeviceAccess& access() { return access_; }

 private:
  // The blocks a read may take at once where the host lends them: enough
  // that a block's end seldom cuts a line across two reads, few against
  // the blocks the host holds ahead.
  static constexpr std::size_t kBlocksLentAtMost = 32;

  void to_console(std::string_view bytes);
  // A read of the host, with the block's notes where the file has them.
  host::Transfer read_from_host(OpenFile& file);

  host::FileSystem& fs_;
  DeviceAccess& access_;
};

}  // namespace glem2
