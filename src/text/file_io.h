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
  // lends it: file.data says where it lies, file.notes where its notes do.
  host::Transfer read_block(OpenFile& file);
  host::Transfer write(OpenFile& file, const char* bytes, std::size_t size);
  // count spaces, the text and CR LF to the console, as one write.
  void console_line(std::size_t count, std::string_view text);
  host::FileSystem& fs() { return fs_; }
  DeviceAccess& access() { return access_; }

 private:
  void to_console(std::string_view bytes);
  // A read of the host, with the block's notes where the file has them.
  host::Transfer read_from_host(OpenFile& file);

  host::FileSystem& fs_;
  DeviceAccess& access_;
};

}  // namespace glem2
