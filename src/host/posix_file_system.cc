#include "host/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "host/write_loop.h"

namespace glem2::host {
namespace {

// How errno values fall into the causes of the error tables. Linux has no
// mandatory locks, so EAGAIN, EWOULDBLOCK and ETXTBSY (a running program's
// image) stand for a file held locked by another program.
Cause cause_of_open(int error) {
  switch (error) {
    case ENOENT:
      return Cause::kNotFound;
    case ENOTDIR:
      return Cause::kPathNotFound;
    case EAGAIN:
    case ETXTBSY:
      return Cause::kLocked;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return Cause::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return Cause::kNoHandles;
    case ENXIO:
    case ENODEV:
      return Cause::kNoSuchUnit;
    case EIO:
      return Cause::kMediumError;
    default:
      return Cause::kOther;
  }
}

Cause cause_of_create(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EMLINK:
      return Cause::kDirectoryFull;
    default:
      return cause_of_open(error);
  }
}

// Failures of a transfer. ENOSPC and EDQUOT mean the medium is full, and so
// does EFBIG, the file-size limit, which a file meets as it would a full disk;
// ENOMEDIUM a drive with nothing in it; EMEDIUMTYPE a medium the drive cannot
// read; EROFS a write-protected medium.
Cause cause_of_transfer(int error, bool char_device) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Cause::kMediumFull;
    case EAGAIN:
      return char_device ? Cause::kDeviceNotReady : Cause::kLocked;
    case ETIMEDOUT:
      return Cause::kDeviceNotReady;
    case ENOMEDIUM:
      return Cause::kNotReady;
    case EMEDIUMTYPE:
      return Cause::kUnknownMedia;
    case EROFS:
      return Cause::kWriteProtected;
    case EACCES:
    case EPERM:
    case EBADF:
    case EISDIR:
      return Cause::kAccessDenied;
    case ENXIO:
    case ENODEV:
      return Cause::kNoSuchUnit;
    case EIO:
      return char_device ? Cause::kDeviceFault : Cause::kMediumError;
    default:
      return Cause::kMediumError;
  }
}

// A medium that filled up after taking some of the bytes gave a short
// count, not a failure.
Transfer transfer_of(Written result, bool char_device) {
  if (result.error == 0) return {result.count, Cause::kNone};
  Cause cause = cause_of_transfer(result.error, char_device);
  return {result.count, result.count > 0 && cause == Cause::kMediumFull ? Cause::kNone : cause,
          result.error};
}

bool equal_folded(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string PosixFileSystem::current_directory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

std::optional<std::string> PosixFileSystem::find_entry(const std::string& directory,
                                                       const std::string& name) {
  std::string exact = directory == "/" ? "/" + name : directory + "/" + name;
  struct stat info;
  if (::lstat(exact.c_str(), &info) == 0) return name;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(dir)) {
    if (equal_folded(name, entry->d_name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return std::nullopt;
  // Several names alike but for case: take the same one every time.
  return *std::min_element(matches.begin(), matches.end());
}

EntryType PosixFileSystem::entry_type(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return EntryType::kMissing;
  if (S_ISREG(info.st_mode)) return EntryType::kFile;
  if (S_ISDIR(info.st_mode)) return EntryType::kDirectory;
  if (S_ISCHR(info.st_mode)) return EntryType::kCharDevice;
  return EntryType::kOther;
}

std::optional<FileIdentity> PosixFileSystem::identity(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

Opened PosixFileSystem::open_read(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; it is
  // switched off again at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {-1, cause_of_open(errno), errno};
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return {-1, Cause::kAccessDenied, EISDIR};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  remember_reading(fd);
  return {fd, Cause::kNone};
}

Opened PosixFileSystem::open_write(const std::string& path, bool append) {
  // A FIFO without a reader refuses an open that does not wait (ENXIO);
  // the wait for its reader is one that a request cuts short.
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
  int fd;
  while ((fd = ::open(path.c_str(), flags)) < 0 && errno == ENXIO && is_fifo(path)) {
    if (!wait_for_reader()) return {-1, Cause::kInterrupted};
  }
  if (fd < 0) return {-1, cause_of_open(errno), errno};
  remember_writing(fd);
  return {fd, Cause::kNone};
}

Cause PosixFileSystem::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  struct stat info;
  if (fd < 0 && errno == EEXIST && ::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    // A link to nothing: the file is made where it points, as other tools
    // make it. A FIFO that appears there meanwhile is not waited for.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    // It can fail only on the way there: a folder it names is missing.
    if (fd < 0 && errno == ENOENT) return Cause::kPathNotFound;
  }
  if (fd < 0) return errno == EEXIST ? Cause::kNone : cause_of_create(errno);
  ::close(fd);
  return Cause::kNone;
}

void PosixFileSystem::remember_reading(int handle) {
  struct stat info;
  Kind kind;
  if (::fstat(handle, &info) == 0) kind.may_wait = !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
  std::lock_guard<std::mutex> lock(kinds_lock_);
  kinds_[handle] = kind;
}

// A pipe or FIFO stays non-blocking, so that a write that has to wait for
// its reader waits in poll(); the open was this process's own, so no other
// process shares the setting. Every other handle blocks as usual.
void PosixFileSystem::remember_writing(int handle) {
  struct stat info;
  bool to_a_reader = ::fstat(handle, &info) == 0 && S_ISFIFO(info.st_mode);
  if (!to_a_reader) {
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  std::lock_guard<std::mutex> lock(kinds_lock_);
  kinds_[handle] = Kind{false, true};
}

std::optional<PosixFileSystem::Kind> PosixFileSystem::kind_of(int handle) {
  std::lock_guard<std::mutex> lock(kinds_lock_);
  auto known = kinds_.find(handle);
  if (known == kinds_.end()) return std::nullopt;
  return known->second;
}

bool PosixFileSystem::is_fifo(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A FIFO tells no writer that a reader has come, so the open is tried
// again after a short wait; false when a request came meanwhile.
bool PosixFileSystem::wait_for_reader() {
  constexpr int kLookAgainMs = 20;
  if (before_wait_) before_wait_();
  pollfd wake = {wake_fd_, POLLIN, 0};
  int ready = ::poll(&wake, wake_fd_ >= 0 ? 1 : 0, kLookAgainMs);
  return ready <= 0;
}

bool PosixFileSystem::wait_readable(const Kind& kind, int handle) {
  if (!kind.may_wait) return true;
  if (wake_fd_ < 0) {
    // Nothing can cut the wait short; what is shown still goes out first.
    pollfd input = {handle, POLLIN, 0};
    if (::poll(&input, 1, 0) == 0 && before_wait_) before_wait_();
    return true;
  }
  return wait_beside(handle, POLLIN, wake_fd_);
}

// Waits until the handle is ready for events, or other_fd (when there is
// one) is readable; false for the second. A first look comes without
// waiting; what is shown goes out before a wait.
bool PosixFileSystem::wait_beside(int handle, short events, int other_fd) {
  pollfd fds[2] = {{handle, events, 0}, {other_fd, POLLIN, 0}};
  nfds_t count = other_fd >= 0 ? 2 : 1;
  int timeout = 0;
  for (;;) {
    int ready = ::poll(fds, count, timeout);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return true;
    if (ready == 0) {
      if (before_wait_) before_wait_();
      timeout = -1;
    }
  }
  return fds[0].revents != 0 || fds[1].revents == 0;
}

Transfer PosixFileSystem::read(int handle, char* bytes, std::size_t size) {
  if (std::optional<Kind> kind = kind_of(handle)) {
    if (!wait_readable(*kind, handle)) return {0, Cause::kInterrupted};
  }
  ssize_t n = ::read(handle, bytes, size);
  if (n >= 0) return {static_cast<std::size_t>(n), Cause::kNone};
  if (errno == EINTR) return {0, Cause::kInterrupted};
  return {0, cause_of_transfer(errno, is_char_device(handle))};
}

Transfer PosixFileSystem::read_at(int handle, char* bytes, std::size_t size, std::uint64_t offset) {
  for (;;) {
    ssize_t n = ::pread(handle, bytes, size, static_cast<off_t>(offset));
    if (n >= 0) return {static_cast<std::size_t>(n), Cause::kNone};
    if (errno != EINTR) return {0, cause_of_transfer(errno, false), errno};
  }
}

Cause PosixFileSystem::seek(int handle, std::uint64_t offset) {
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? Cause::kOther : Cause::kNone;
}

// The bytes the reader takes, as they make room; a break gives up the
// rest, with what was written so far.
Transfer PosixFileSystem::write_to_reader(int handle, const char* bytes, std::size_t size) {
  // The wait is false when a break came before the reader took more.
  Written result =
      write_all(handle, bytes, size, [&] { return wait_beside(handle, POLLOUT, break_fd_); });
  if (result.stopped) return {result.count, Cause::kInterrupted};
  return transfer_of(result, false);
}

Transfer PosixFileSystem::write(int handle, const char* bytes, std::size_t size) {
  if (std::optional<Kind> kind = kind_of(handle); kind && kind->to_a_reader) {
    return write_to_reader(handle, bytes, size);
  }
  // A handle that takes nothing, and no error, is a medium that is full.
  Written result = write_all(handle, bytes, size, [] { return false; });
  if (result.error == 0) return {result.count, Cause::kNone};
  return transfer_of(result, is_char_device(handle));
}

std::optional<std::uint64_t> PosixFileSystem::file_size(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool PosixFileSystem::is_ordinary_file(int handle) {
  struct stat info;
  return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

Cause PosixFileSystem::truncate(int handle) {
  // An empty file is cut already. Cutting it anyway would make some file
  // systems (ext4) write the whole file out at the close.
  struct stat info;
  if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    return Cause::kNone;
  }
  if (::ftruncate(handle, 0) == 0) return Cause::kNone;
  return errno == EINVAL ? Cause::kNone : cause_of_transfer(errno, false);
}

Cause PosixFileSystem::close(int handle) {
  modes_.put_back(handle);
  {
    std::lock_guard<std::mutex> lock(kinds_lock_);
    kinds_.erase(handle);
  }
  if (::close(handle) == 0 || errno == EINTR) return Cause::kNone;
  return cause_of_transfer(errno, false);
}

bool PosixFileSystem::is_char_device(int handle) {
  struct stat info;
  return ::fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
}

// Any name of it (/dev/tty, /dev/stdin, /dev/pts/N) is the terminal whose
// session is this process's.
bool PosixFileSystem::is_controlling_terminal(int handle) {
  return ::isatty(handle) == 1 && ::tcgetsid(handle) == ::getsid(0);
}

FileIdentity PosixFileSystem::handle_identity(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return {};
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Cause PosixFileSystem::set_raw(int handle) {
  return modes_.set_raw(handle);
}

Cause PosixFileSystem::configure_serial(int handle, const SerialSettings& settings) {
  return modes_.configure_serial(handle, settings);
}

}  // namespace glem2::host
