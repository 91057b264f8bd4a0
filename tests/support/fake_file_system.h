#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "host/late_writer.h"

namespace glem2::host {

// An in-memory host for tests. Any failure cause of the error tables can be
// made to happen at an open, a create, a read, a write, a truncation or a
// close. Each call takes a lock, so that threads reading ahead and writing
// behind may run over it; the knobs are set before they start.
class FakeFileSystem : public FileSystem {
 public:
  struct Node {
    EntryType type = EntryType::kFile;
    std::string content;
    std::uint64_t inode = 0;
  };
  struct Handle {
    std::string path;
    bool writing = false;
    std::size_t position = 0;
    bool raw = false;
  };

  FakeFileSystem();

  void add_directory(const std::string& path);
  void add_file(const std::string& path, std::string content);
  void add_char_device(const std::string& path, std::string content = "");
  // A second name for the same file, as a hard link gives.
  void add_link(const std::string& path, const std::string& target);
  const std::string& content(const std::string& path) const;
  bool exists(const std::string& path) const { return nodes_.count(path) != 0; }
  void set_current_directory(std::string path) { cwd_ = std::move(path); }

  // Failures to inject, keyed by host path.
  std::map<std::string, Cause> fail_open;
  std::map<std::string, Cause> fail_create;
  // Created files that vanish before they can be opened.
  std::set<std::string> vanish_after_create;
  // Failures on every transfer of the files of a path.
  std::map<std::string, Cause> fail_read;
  std::map<std::string, Cause> fail_write;
  std::map<std::string, Cause> fail_truncate;
  std::map<std::string, Cause> fail_close;
  // The bytes the medium can take before it is full.
  std::size_t medium_room = static_cast<std::size_t>(-1);
  // The largest read the host gives at once (to split reads arbitrarily).
  std::vector<std::size_t> read_sizes;
  // Called with the offset of each read_at, on the thread that reads.
  std::function<void(std::uint64_t)> on_read_at;
  // The block numbered failing_write (from 1, counting the 512-byte blocks
  // of every write) fails: its call takes the bytes before it and fails.
  int failing_write = 0;
  Cause failing_write_cause = Cause::kMediumError;
  // Call counts, to show that nothing is written between blocks.
  int writes = 0;
  int truncations = 0;
  int set_raw_calls = 0;
  Cause fail_set_raw = Cause::kNone;
  int open_handles() const { return static_cast<int>(handles_.size()); }

  std::string current_directory() override { return cwd_; }
  std::optional<std::string> find_entry(const std::string& directory,
                                        const std::string& name) override;
  EntryType entry_type(const std::string& path) override;
  std::optional<FileIdentity> identity(const std::string& path) override;
  Opened open_read(const std::string& path) override;
  Opened open_write(const std::string& path, bool append = false) override;
  Cause create(const std::string& path) override;
  Transfer read(int handle, char* bytes, std::size_t size) override;
  Transfer read_at(int handle, char* bytes, std::size_t size, std::uint64_t offset) override;
  Cause seek(int handle, std::uint64_t offset) override;
  Transfer write(int handle, const char* bytes, std::size_t size) override;
  bool is_ordinary_file(int handle) override;
  Cause truncate(int handle) override;
  Cause close(int handle) override;
  bool is_char_device(int handle) override;
  FileIdentity handle_identity(int handle) override;
  Cause set_raw(int handle) override;
  Cause configure_serial(int handle, const SerialSettings& settings) override;

 private:
  static constexpr std::size_t kBlock = 512;
  std::size_t blocks_written_ = 0;
  Opened open(const std::string& path, bool writing);

  Node* node_of(int handle);
  std::string resolve_link(const std::string& path) const;

  std::map<std::string, Node> nodes_;
  std::map<std::string, std::string> links_;
  std::map<int, Handle> handles_;
  std::string cwd_ = "/";
  int next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
  std::size_t read_calls_ = 0;
  mutable std::recursive_mutex mutex_;
};

// Takes blocks for a later write over the fake host without a thread: they
// are written when the run waits for them, as late as it can learn of them,
// or with at_once at the hand-over; with refused every block is written at
// once.
class FakeLateWriter : public LateWriter {
 public:
  explicit FakeLateWriter(FakeFileSystem& fs) : fs_(fs) {}
  bool refused = false;
  bool at_once = false;
  int hand_overs = 0;
  // Called after each block handed over.
  std::function<void()> on_hand_over;

  bool write_later(int handle, const char* bytes, std::size_t size) override;
  LateWrites late_writes(int handle, bool wait) override;

 private:
  struct Late {
    std::deque<std::string> waiting;
    LateWrites state;
  };
  void write_waiting(int handle, Late& late);

  FakeFileSystem& fs_;
  std::map<int, Late> late_;
};

}  // namespace glem2::host
