#include "host/background_files.h"

#include <algorithm>
#include <new>

#include "host/made_or_none.h"
#include "host/usable_cores.h"

namespace glem2::host {

BackgroundFiles::~BackgroundFiles() {
  // What was handed over is written before the threads go.
  behind_.clear();
  ahead_.clear();
}

namespace {

// A long file keeps many blocks in flight each way; a short one a few,
// whose pages are soon taken.
constexpr std::uint64_t kLongFile = 8 * 1024 * 1024;

// A long file's blocks are noted by helpers beside the reading thread,
// where the cores the process may run on leave room for them beside the
// run, the reading, the writing and the printing.
std::size_t noting_helpers() {
  constexpr std::size_t kMostHelpers = 2;
  constexpr int kOtherThreads = 4;
  int spare = usable_cores() - kOtherThreads;
  return spare <= 0 ? 0 : std::min(kMostHelpers, static_cast<std::size_t>(spare));
}

}  // namespace

Opened BackgroundFiles::open_read(const std::string& path) {
  Opened opened = inner_.open_read(path);
  if (opened.handle < 0 || !inner_.is_ordinary_file(opened.handle)) return opened;
  std::optional<std::uint64_t> size = inner_.file_size(opened.handle);
  if (!worth_a_thread(size)) return opened;
  std::uint64_t slots =
      size.value_or(kLongFile) >= kLongFile ? BlockRing::kManySlots : BlockRing::kFewSlots;
  ahead_.emplace(opened.handle, Ahead{nullptr, slots});
  if (slots > behind_slots_) behind_slots_ = slots;
  return opened;
}

// A file is read in blocks of one size, its buffer's, so the first read
// fixes the size of the blocks read ahead.
ReadAhead* BackgroundFiles::read_ahead(int handle, std::size_t size) {
  auto found = ahead_.find(handle);
  if (found == ahead_.end()) return nullptr;
  if (!found->second.reader && size > 1) {
    FileSystem& inner = inner_;
    auto reader = [&inner, handle](char* bytes, std::size_t count) {
      return inner.read(handle, bytes, count);
    };
    found->second.reader = made_or_none<ReadAhead>(
        reader, size, found->second.slots, found->second.noter, found->second.note_size,
        found->second.slots == BlockRing::kManySlots ? noting_helpers() : 0);
    if (!found->second.reader) {
      // No thread to be had: the run reads the file itself.
      ahead_.erase(found);
      return nullptr;
    }
  }
  ReadAhead* ahead = found->second.reader.get();
  return ahead != nullptr && ahead->block_size() == size ? ahead : nullptr;
}

Transfer BackgroundFiles::read(int handle, char* bytes, std::size_t size) {
  if (ReadAhead* ahead = read_ahead(handle, size)) {
    return ahead->next(bytes);
  }
  return inner_.read(handle, bytes, size);
}

// Noting starts with the reading ahead: a file that is not read ahead, or
// whose reading ahead has begun, is not noted.
void BackgroundFiles::note_blocks(int handle, BlockNoter noter, std::size_t note_size) {
  auto found = ahead_.find(handle);
  if (found == ahead_.end() || found->second.reader) return;
  found->second.noter = std::move(noter);
  found->second.note_size = note_size;
}

Transfer BackgroundFiles::read_lent(int handle, char* bytes, std::size_t size,
                                    std::size_t most_blocks, Lent& lent) {
  if (ReadAhead* ahead = read_ahead(handle, size)) return ahead->lend(bytes, most_blocks, lent);
  return FileSystem::read_lent(handle, bytes, size, most_blocks, lent);
}

WriteBehind* BackgroundFiles::write_behind(int handle, std::size_t size) {
  if (handle == last_behind_handle_) return last_behind_;
  auto found = behind_.find(handle);
  if (found == behind_.end()) {
    if (!inner_.is_ordinary_file(handle)) return nullptr;
    FileSystem& inner = inner_;
    auto writer = [&inner, handle](const char* from, std::size_t count) {
      return inner.write(handle, from, count);
    };
    std::unique_ptr<WriteBehind> made = made_or_none<WriteBehind>(size, writer, behind_slots_);
    if (!made) return nullptr;  // no thread to be had: the run writes the file itself
    try {
      found = behind_.emplace(handle, std::move(made)).first;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  last_behind_handle_ = handle;
  last_behind_ = found->second.get();
  return last_behind_;
}

bool BackgroundFiles::write_later(int handle, const char* bytes, std::size_t size) {
  WriteBehind* behind = write_behind(handle, size);
  if (behind == nullptr) return false;
  behind->hand_over(bytes, size);
  return true;
}

std::size_t BackgroundFiles::write_blocks_later(int handle, const char* bytes, std::size_t size,
                                                std::size_t count) {
  WriteBehind* behind = write_behind(handle, size);
  if (behind == nullptr) return 0;
  behind->hand_over_blocks(bytes, count);
  return count;
}

LateWrites BackgroundFiles::late_writes(int handle, bool wait) {
  auto found = behind_.find(handle);
  if (found == behind_.end()) return {};
  return wait ? found->second->settle() : found->second->status();
}

// The threads of a handle stop before it goes; what was handed over is
// written first.
Cause BackgroundFiles::close(int handle) {
  behind_.erase(handle);
  if (handle == last_behind_handle_) last_behind_handle_ = -1;
  ahead_.erase(handle);
  return inner_.close(handle);
}

}  // namespace glem2::host
