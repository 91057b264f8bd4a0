#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "text/file_name.h"
#include "text/stretch_lines.h"
#include "text/whole_lines.h"

namespace glem2 {

enum class FileMode { kReading, kWriting };

// What a file is in the file table's eyes: a disk file (which may turn out
// to be a character device of the host), or one of the named devices.
enum class FileKind { kDisk, kKybd, kScrn, kCons, kCom1, kCom2, kLpt1, kLpt2, kLpt3 };

// Where the bytes of a file go to or come from.
enum class Backend { kHost, kKeyboard, kScreen, kConsole };

inline constexpr std::size_t kBlockSize = 512;
inline constexpr int kDiskWidth = 255;

struct OpenFile {
  FileMode mode = FileMode::kReading;
  FileKind kind = FileKind::kDisk;
  Backend backend = Backend::kHost;
  int width = kDiskWidth;
  std::vector<char> buffer;
  // Where the block read lies: the buffer, or where the host lends it
  // until the next read.
  const char* data = nullptr;
  std::size_t fill = 0;   // bytes held
  std::size_t index = 0;  // next byte to read
  bool end_of_data = false;
  bool char_device = false;
  bool empty_at_first_write = false;
  bool discards = false;        // NUL: what is written goes nowhere, without a call
  std::string normalized_name;  // disk files only
  int handle = -1;              // the host's handle, for the host backend
  host::FileIdentity identity;
  bool has_identity = false;
  int column = 0;  // position on the line of a device, for the width check
  // Whether the blocks of this file may be written behind the run, once
  // its first block has asked.
  enum class Late : std::uint8_t { kUnasked, kYes, kNo } late = Late::kUnasked;
  // Whether the blocks are noted as they are read ahead, and the blocks
  // read, with their notes where the host lent them with them.
  bool noting = false;
  host::FileSystem::Lent lent;
  // The bytes read from the host's handle so far; where they are read at
  // that place rather than from the handle's position; and the lines read
  // a stretch at a time while they are.
  std::uint64_t read_through = 0;
  bool positioned = false;
  std::unique_ptr<StretchLines> stretches;

  // The notes of the block read that lies blocks on from data; none where
  // it has none.
  const WholeLines::Notes* notes_of(std::size_t block) const {
    if (!noting || block >= lent.blocks) return nullptr;
    std::size_t size;
    return reinterpret_cast<const WholeLines::Notes*>(lent.note_of(block, size));
  }

  bool is_disk() const { return kind == FileKind::kDisk; }
  // A disk file of the host that is not a character device: its bytes go
  // in and out as they are, and its line end is CR LF.
  bool is_plain_disk() const { return is_disk() && !char_device && backend == Backend::kHost; }
};

}  // namespace glem2
