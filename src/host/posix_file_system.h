#pragma once

#include <functional>
#include <map>
#include <memory>

#include "host/device_modes.h"
#include "host/file_system.h"

namespace glem2::host {

// The real host. Reads from pipes, FIFOs and terminals wait in poll() beside
// a wake-up descriptor, so that a break request can cut the wait short.
class PosixFileSystem : public FileSystem {
 public:
  // wake_fd: readable when the run has a request to act on; -1 for none.
  explicit PosixFileSystem(int wake_fd = -1) : wake_fd_(wake_fd) {}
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
  Transfer write(int handle, const char* bytes, std::size_t size) override;
  bool is_ordinary_file(int handle) override;
  Cause truncate(int handle) override;
  Cause close(int handle) override;
  bool is_char_device(int handle) override;
  FileIdentity handle_identity(int handle) override;
  Cause set_raw(int handle) override;
  Cause configure_serial(int handle, const SerialSettings& settings) override;

 private:
  // What is known of a handle opened for reading, from its open on.
  struct Reading {
    bool may_wait = false;  // a pipe, FIFO or terminal
  };

  bool wait_readable(const Reading& reading, int handle);
  static bool is_fifo(const std::string& path);
  bool wait_for_reader();

  void remember(int handle);

  int wake_fd_;
  std::function<void()> before_wait_;
  DeviceModes modes_;
  std::map<int, Reading> reading_;
};

}  // namespace glem2::host
