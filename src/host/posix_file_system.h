#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "host/device_modes.h"
#include "host/file_system.h"

namespace glem2::host {

// The real host. Reads from pipes, FIFOs and terminals wait in poll() beside
// a wake-up descriptor, so that a request can cut the wait short; writes to
// pipes and FIFOs wait beside a break descriptor, so that a reader that
// takes no more cannot hold a break up.
class PosixFileSystem : public FileSystem {
 public:
  // wake_fd: readable when the run has a request to act on; break_fd:
  // readable once a break has been noted; -1 for none.
  explicit PosixFileSystem(int wake_fd = -1, int break_fd = -1)
      : wake_fd_(wake_fd), break_fd_(break_fd) {}
  // Runs before a read has to wait for input that is not there yet.
  void set_before_wait(std::function<void()> before_wait) { before_wait_ = std::move(before_wait); }

  std::string current_directory() override;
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
  std::optional<std::uint64_t> file_size(int handle) override;
  Cause truncate(int handle) override;
  Cause close(int handle) override;
  bool is_char_device(int handle) override;
  bool is_controlling_terminal(int handle) override;
  FileIdentity handle_identity(int handle) override;
  Cause set_raw(int handle) override;
  Cause configure_serial(int handle, const SerialSettings& settings) override;

 private:
  // What is known of a handle, from its open on.
  struct Kind {
    bool may_wait = false;     // read: a pipe, FIFO or terminal
    bool to_a_reader = false;  // written: a pipe or FIFO, kept non-blocking
  };

  bool wait_readable(const Kind& kind, int handle);
  bool wait_beside(int handle, short events, int other_fd);
  Transfer write_to_reader(int handle, const char* bytes, std::size_t size);
  static bool is_fifo(const std::string& path);
  bool wait_for_reader();

  void remember_reading(int handle);
  void remember_writing(int handle);
  std::optional<Kind> kind_of(int handle);

  int wake_fd_;
  int break_fd_;
  std::function<void()> before_wait_;
  DeviceModes modes_;
  // Looked up by the threads that read ahead and write behind, changed by
  // the run's opens and closes.
  std::mutex kinds_lock_;
  std::map<int, Kind> kinds_;
};

}  // namespace glem2::host
