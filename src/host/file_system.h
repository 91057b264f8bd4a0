#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glem2::host {

// Why a host call failed, in the terms that the error tables of the file
// operations tell apart. The POSIX implementation says which errno values
// fall under which cause.
enum class Cause {
  kNone,
  kNotFound,        // the entry does not exist
  kPathNotFound,    // a directory on the path does not exist
  kLocked,          // another program holds the file locked or shared
  kAccessDenied,    // refused for any other reason: read-only, a directory
  kDirectoryFull,   // the directory has no room for another entry
  kNoHandles,       // no file handle is left
  kNotReady,        // the drive is not ready
  kUnknownMedia,    // a medium of a type that the drive does not recognise
  kWriteProtected,  // the medium is write-protected
  kMediumFull,      // the medium took fewer bytes than were handed over
  kMediumError,     // any other failure of the drive or medium
  kDeviceNotReady,  // a character device that is not ready
  kDeviceFault,     // a write fault on a character device
  kOutOfPaper,      // a printer out of paper
  kNoSuchUnit,      // a device unit that does not exist
  kInterrupted,     // a wait for input was cut short by a request to act
  kOther,
};

// A file no longer than this is read or copied in a few calls, where a
// thread of its own would cost more than it saves.
inline constexpr std::uint64_t kWorthAThread = 64 * 1024;
// A file of unknown length counts as long.
inline bool worth_a_thread(std::optional<std::uint64_t> file_size) {
  return file_size.value_or(kWorthAThread + 1) > kWorthAThread;
}

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class EntryType { kMissing, kFile, kDirectory, kCharDevice, kOther };

struct Opened {
  int handle = -1;
  Cause cause = Cause::kNone;
  int host_error = 0;  // the host's own error number, where it gave one
};

struct Transfer {
  std::size_t count = 0;
  Cause cause = Cause::kNone;
  int host_error = 0;  // the host's own error number, also behind a short count
};

// Settings of a serial port: "speed,parity,data,stop".
struct SerialSettings {
  int speed = 300;
  char parity = 'E';
  int data_bits = 7;
  int stop_bits = 1;
};

// The thin layer between the file operations and the host. Paths are host
// paths; handles are the host's own numbers.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::string current_directory() = 0;
  // The entry of a directory whose name equals name, or failing that equals
  // it without regard to case.
  virtual std::optional<std::string> find_entry(const std::string& directory,
                                                const std::string& name) = 0;
  virtual EntryType entry_type(const std::string& path) = 0;
  virtual std::optional<FileIdentity> identity(const std::string& path) = 0;

  // Opens an existing entry; nothing is created and nothing is emptied.
  virtual Opened open_read(const std::string& path) = 0;
  // append: write at the end, for a file that stands in for a printer.
  // The wait for a FIFO's reader ends with kInterrupted when a request to
  // act comes.
  virtual Opened open_write(const std::string& path, bool append = false) = 0;
  // Creates an ordinary file and closes it again.
  virtual Cause create(const std::string& path) = 0;

  virtual Transfer read(int handle, char* bytes, std::size_t size) = 0;
  // Makes a note of size at most note_size bytes of a block of size bytes,
  // which may look at the more bytes read after it; returns its size, 0
  // for none.
  using BlockNoter =
      std::function<std::size_t(const char* bytes, std::size_t size, std::size_t more, char* note)>;
  // Where the blocks of a file are read ahead of the run, each is noted on
  // the way, by the side that reads it, and read_lent gives the note with
  // the block: work on the block done before the run comes to it. A host
  // that reads nothing ahead notes nothing.
  virtual void note_blocks(int handle, BlockNoter noter, std::size_t note_size) {
    (void)handle;
    (void)noter;
    (void)note_size;
  }
  // Where the blocks read lie: in the bytes given, or where the host holds
  // them until the next read of the handle; and each one's note, where it
  // has one.
  struct Lent {
    const char* bytes = nullptr;
    // The blocks lent, one after the other, every one full but the last.
    std::size_t blocks = 1;
    // The first block's note, and where each later one lies from it.
    const char* notes = nullptr;
    std::size_t note_stride = 0;
    // Each block's note size, 0 for none; none for no notes at all.
    const std::size_t* noted = nullptr;

    // The note of a lent block, of size bytes; none where it has none.
    const char* note_of(std::size_t block, std::size_t& size) const {
      size = noted == nullptr ? 0 : noted[block];
      return size == 0 ? nullptr : notes + block * note_stride;
    }
  };
  // read, but the host may lend the block where it already lies instead of
  // copying it to bytes, and with it up to most_blocks - 1 blocks that
  // follow it, as the reads after it would give them: none that brings
  // the end or a failure.
  virtual Transfer read_lent(int handle, char* bytes, std::size_t size, std::size_t most_blocks,
                             Lent& lent) {
    (void)most_blocks;
    lent = Lent{bytes};
    return read(handle, bytes, size);
  }
  // Reads up to size bytes from the offset of an ordinary file on, as
  // pread does: the handle's position stays. May be called from any
  // thread. A host that cannot fails it.
  virtual Transfer read_at(int handle, char* bytes, std::size_t size, std::uint64_t offset) {
    (void)handle;
    (void)bytes;
    (void)size;
    (void)offset;
    return {0, Cause::kOther, 0};
  }
  // Moves the handle's position of an ordinary file, for the reads after.
  virtual Cause seek(int handle, std::uint64_t offset) {
    (void)handle;
    (void)offset;
    return Cause::kOther;
  }
  virtual Transfer write(int handle, const char* bytes, std::size_t size) = 0;
  // An ordinary file: reading it never waits for anybody.
  virtual bool is_ordinary_file(int handle) {
    (void)handle;
    return false;
  }
  // The length of an ordinary file, where the host knows it.
  virtual std::optional<std::uint64_t> file_size(int handle) {
    (void)handle;
    return std::nullopt;
  }
  // Cuts the file to zero length at its position, which is its start.
  virtual Cause truncate(int handle) = 0;
  virtual Cause close(int handle) = 0;

  virtual bool is_char_device(int handle) = 0;
  // The terminal that the process's keys come from.
  virtual bool is_controlling_terminal(int handle) {
    (void)handle;
    return false;
  }
  virtual FileIdentity handle_identity(int handle) = 0;
  // Raw transfer for a character device; a terminal is put back at the close.
  virtual Cause set_raw(int handle) = 0;
  virtual Cause configure_serial(int handle, const SerialSettings& settings) = 0;
};

}  // namespace glem2::host
