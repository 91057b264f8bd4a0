#pragma once

#include <map>
#include <memory>

#include "host/file_system.h"
#include "host/late_writer.h"
#include "host/read_ahead.h"
#include "host/write_behind.h"

namespace glem2::host {

// A file system over another, whose ordinary files are read ahead and
// written behind the run on threads of their own: an ordinary file longer
// than kWorthAThread opened for reading is read ahead, many blocks to a
// read, from its first read on; an
// ordinary file being written takes its blocks behind the run when handed
// over; the blocks read ahead are noted on the reading thread. Every other
// call goes straight through. The threads call only the
// reads and writes of their own handle on the file system below.
class BackgroundFiles : public FileSystem, public LateWriter {
 public:
  explicit BackgroundFiles(FileSystem& inner) : inner_(inner) {}
  ~BackgroundFiles() override;

  std::string current_directory() override { return inner_.current_directory(); }
  std::optional<std::string> find_entry(const std::string& directory,
                                        const std::string& name) override {
    return inner_.find_entry(directory, name);
  }
  EntryType entry_type(const std::string& path) override { return inner_.entry_type(path); }
  std::optional<FileIdentity> identity(const std::string& path) override {
    return inner_.identity(path);
  }
  Opened open_read(const std::string& path) override;
  Opened open_write(const std::string& path, bool append = false) override {
    return inner_.open_write(path, append);
  }
  Cause create(const std::string& path) override { return inner_.create(path); }
  Transfer read(int handle, char* bytes, std::size_t size) override;
  void note_blocks(int handle, BlockNoter noter, std::size_t note_size) override;
  Transfer read_lent(int handle, char* bytes, std::size_t size, std::size_t most_blocks,
                     Lent& lent) override;
  Transfer read_at(int handle, char* bytes, std::size_t size, std::uint64_t offset) override {
    return inner_.read_at(handle, bytes, size, offset);
  }
  // Only before the file is read ahead, which goes on from its position.
  Cause seek(int handle, std::uint64_t offset) override { return inner_.seek(handle, offset); }
  Transfer write(int handle, const char* bytes, std::size_t size) override {
    return inner_.write(handle, bytes, size);
  }
  bool is_ordinary_file(int handle) override { return inner_.is_ordinary_file(handle); }
  std::optional<std::uint64_t> file_size(int handle) override { return inner_.file_size(handle); }
  Cause truncate(int handle) override { return inner_.truncate(handle); }
  Cause close(int handle) override;
  bool is_char_device(int handle) override { return inner_.is_char_device(handle); }
  bool is_controlling_terminal(int handle) override {
    return inner_.is_controlling_terminal(handle);
  }
  FileIdentity handle_identity(int handle) override { return inner_.handle_identity(handle); }
  Cause set_raw(int handle) override { return inner_.set_raw(handle); }
  Cause configure_serial(int handle, const SerialSettings& settings) override {
    return inner_.configure_serial(handle, settings);
  }

  bool write_later(int handle, const char* bytes, std::size_t size) override;
  std::size_t write_blocks_later(int handle, const char* bytes, std::size_t size,
                                 std::size_t count) override;
  LateWrites late_writes(int handle, bool wait) override;

 private:
  ReadAhead* read_ahead(int handle, std::size_t size);
  WriteBehind* write_behind(int handle, std::size_t size);

  FileSystem& inner_;
  // The ordinary files opened for reading, with their read-ahead once the
  // first read has fixed the size of the blocks, and the slots of its ring.
  struct Ahead {
    std::unique_ptr<ReadAhead> reader;
    std::uint64_t slots;
    BlockNoter noter = {};
    std::size_t note_size = 0;
  };
  std::map<int, Ahead> ahead_;
  // The slots of a ring that writes behind: many once a long file is read.
  std::uint64_t behind_slots_ = BlockRing::kFewSlots;
  // The ordinary files written behind the run, from their first late block.
  std::map<int, std::unique_ptr<WriteBehind>> behind_;
  int last_behind_handle_ = -1;  // the one the run writes, looked up once
  WriteBehind* last_behind_ = nullptr;
};

}  // namespace glem2::host
