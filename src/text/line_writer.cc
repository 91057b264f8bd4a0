#include "text/line_writer.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/byte_copy.h"
#include "base/run_error.h"
#include "text/host_errors.h"

namespace glem2 {
namespace {

constexpr char kCtrlZ = 26;

std::string_view line_end_of(FileKind kind) {
  switch (kind) {
    case FileKind::kCom1:
    case FileKind::kCom2:
      return "\r";
    case FileKind::kKybd:
      return "";
    default:
      return "\r\n";
  }
}

// A margin's spaces, at most a disk line's width.
std::string_view spaces_of(std::size_t count) {
  static const std::string kSpaces(kDiskWidth, ' ');
  return std::string_view(kSpaces).substr(0, count);
}

}  // namespace

std::string LineWriter::created_path(const std::string& normalized_name,
                                     const std::string& path) const {
  std::string_view typed = last_component(typed_name_);
  std::string_view built = last_component(normalized_name);
  // A final dot is an empty extension, not part of the name: X. is X.
  if (built.size() > 1 && built.back() == '.') {
    built.remove_suffix(1);
    if (!typed.empty() && typed.back() == '.') typed.remove_suffix(1);
  }
  if (typed.size() != built.size() ||
      !std::equal(typed.begin(), typed.end(), built.begin(),
                  [](char a, char b) { return ascii_upper(a) == b; })) {
    return path;
  }
  return path.substr(0, path.rfind('/') + 1) + std::string(typed);
}

void LineWriter::check_not_open(const std::string& normalized_name, const HostTarget& target) {
  std::optional<host::FileIdentity> identity;
  if (target.exists) identity = steps_.fs().identity(target.path);
  const OpenFile* open = steps_.table().find_if([&](const OpenFile& f) {
    if (f.is_disk() && !f.normalized_name.empty() && f.normalized_name == normalized_name) {
      return true;
    }
    // Another name of the same host file (a link, another case) is the same
    // file: writing it would cut the input while it is read.
    return identity && f.has_identity && f.identity == *identity;
  });
  if (open != nullptr) throw RunError(err::kFileAlreadyOpen);
}

std::unique_ptr<OpenFile> LineWriter::open_disk_file(const std::string& normalized_name) {
  const OpenFile* same_name = steps_.table().find_if(
      [&](const OpenFile& f) { return f.is_disk() && f.normalized_name == normalized_name; });
  if (same_name != nullptr) throw RunError(err::kFileAlreadyOpen);
  HostTarget target = steps_.resolve(normalized_name, typed_name_);
  if (target.reserved) {
    return open_reserved(*target.reserved, normalized_name, FileMode::kWriting, steps_,
                         io_.access());
  }
  if (target.empty_name) {
    throw RunError(create_for_writing_error(host::Cause::kAccessDenied, CreateStage::kCreate));
  }
  check_not_open(normalized_name, target);
  host::FileSystem& fs = steps_.fs();
  CreateStage stage = CreateStage::kOpenExisting;
  // A link that points at nothing is made through, at its target.
  bool dangling = target.exists && fs.entry_type(target.path) == host::EntryType::kMissing;
  if (!target.exists || dangling) {
    if (!dangling) target.path = created_path(normalized_name, target.path);
    if (host::Cause cause = fs.create(target.path); cause != host::Cause::kNone) {
      throw RunError(create_for_writing_error(cause, CreateStage::kCreate));
    }
    stage = CreateStage::kOpenCreated;
  }
  host::Opened opened = open_for_writing(fs, target.path, false);
  if (opened.handle < 0) {
    throw RunError(create_for_writing_error(opened.cause, stage), opened.host_error);
  }
  steps_.refuse_if_open_already(opened.handle);
  std::unique_ptr<OpenFile> file =
      steps_.set_up_disk_file(opened.handle, normalized_name, FileMode::kWriting);
  // A device is not emptied: it has no old contents to lose.
  file->empty_at_first_write = !file->char_device;
  return file;
}

void LineWriter::create_for_writing(std::string_view name, int number) {
  open_numbered(name, number, FileMode::kWriting, steps_, io_.access(),
                [this](const std::string& normalized) { return open_disk_file(normalized); });
}

OpenFile& LineWriter::writable(int number) {
  OpenFile& file = steps_.table().get(number);
  if (file.mode != FileMode::kWriting) throw RunError(err::kBadFileMode);
  return file;
}

void LineWriter::block_write(int number, OpenFile& file, const char* bytes) {
  host::FileSystem& fs = steps_.fs();
  const bool own = bytes == file.buffer.data();
  if (file.empty_at_first_write) {
    file.empty_at_first_write = false;
    if (host::Cause cause = fs.truncate(file.handle); cause != host::Cause::kNone) {
      file.fill = 0;
      throw RunError(write_error(cause, file.char_device));
    }
  }
  std::size_t held = own ? file.fill : file.buffer.size();
  file.fill = 0;
  if (held == 0) return;
  if (hand_over_late(number, file, bytes, held) == 1) return;
  check_sent(number, file, held, io_.write(file, bytes, held));
}

void LineWriter::check_sent(int number, OpenFile& file, std::size_t held, host::Transfer sent) {
  if (sent.cause != host::Cause::kNone && sent.cause != host::Cause::kMediumFull) {
    throw RunError(write_error(sent.cause, file.char_device), sent.host_error).concern(number);
  }
  if (sent.count < held) {
    // The medium is full: the file keeps what it took and is closed at once.
    int error = file.char_device ? err::kDeviceIoError : err::kDiskFull;
    steps_.fs().close(file.handle);
    steps_.table().release(number);
    throw RunError(error, sent.host_error).concern(number);
  }
}

std::size_t LineWriter::hand_over_late(int number, OpenFile& file, const char* bytes,
                                       std::size_t size, std::size_t count) {
  auto ordinary = [&] { return is_ordinary_disk(file); };
  if (!late_.takes(number, file, ordinary)) return 0;
  const std::uint64_t before = late_.handed();
  std::size_t handed = late_.hand_over(file, bytes, size, count);
  if (handed != count) {
    check_late(true);
    file.late = OpenFile::Late::kNo;
  } else if (late_.look_due_since(before)) {
    check_late(false);
  }
  return handed;
}

// A failed block brings the run back to where it was handed over, as if its
// write had failed there: the block buffer is emptied, and the same error
// rises.
void LineWriter::check_late(bool wait) {
  int number = late_.number();
  std::optional<host::LateWrites> failed = late_.look(wait);
  if (!failed) return;
  OpenFile& file = steps_.table().get(number);
  file.late = OpenFile::Late::kNo;
  file.fill = 0;
  check_sent(number, file, failed->size, failed->sent);
}

void LineWriter::wait_for_late_writes() {
  check_late(true);
}

void LineWriter::end_late_writes() {
  late_.stop();
  check_late(true);
}

void LineWriter::put(int number, OpenFile& file, std::string_view bytes) {
  if (bytes.empty()) return;
  if (file.is_plain_disk()) {
    // A disk file: whole runs into the block buffer.
    if (bytes.size() <= file.buffer.size() - file.fill) {
      std::memcpy(file.buffer.data() + file.fill, bytes.data(), bytes.size());
      file.fill += bytes.size();
      return;
    }
    const char* from = bytes.data();
    std::size_t left = bytes.size();
    while (left != 0) {
      if (file.fill == file.buffer.size()) block_write(number, file);
      // A whole block with bytes after it goes from where it lies: it
      // would go as it is once the byte after it came. Those written
      // behind go many at a time.
      while (file.fill == 0 && left > file.buffer.size()) {
        const std::size_t size = file.buffer.size();
        // The first block written empties the file, and goes alone.
        std::size_t went = file.empty_at_first_write
                               ? 0
                               : hand_over_late(number, file, from, size, (left - 1) / size);
        if (went == 0) {
          block_write(number, file, from);
          went = 1;
        }
        from += went * size;
        left -= went * size;
      }
      std::size_t take = std::min(file.buffer.size() - file.fill, left);
      std::memcpy(file.buffer.data() + file.fill, from, take);
      file.fill += take;
      from += take;
      left -= take;
    }
    return;
  }
  if (file.backend != Backend::kHost && !file.is_disk()) {
    // The screen and the console take their bytes as they come; the screen
    // keeps its own column.
    io_.write(file, bytes.data(), bytes.size());
    return;
  }
  send_to_device(number, file, bytes);
  if (file.width < kDiskWidth) {
    for (char c : bytes) file.column = (c == '\r' || c == '\n') ? 0 : file.column + 1;
  }
}

// A character device has no buffer: each write call's bytes go out at
// once, in one transfer, nothing held back; a Ctrl-Z is dropped. NUL takes
// them without a call.
void LineWriter::send_to_device(int number, OpenFile& file, std::string_view bytes) {
  if (file.discards) return;
  std::string kept;
  if (bytes.find(kCtrlZ) != std::string_view::npos) {
    kept.assign(bytes);
    kept.erase(std::remove(kept.begin(), kept.end(), kCtrlZ), kept.end());
    bytes = kept;
  }
  if (bytes.empty()) return;
  check_sent(number, file, bytes.size(), io_.write(file, bytes.data(), bytes.size()));
}

int LineWriter::column_of(const OpenFile& file) const {
  if (file.kind == FileKind::kScrn && io_.access().screen != nullptr) {
    return io_.access().screen->used_columns();
  }
  return file.column;
}

void LineWriter::write_line_end(int number, OpenFile& file) {
  if (file.backend == Backend::kScreen) {
    // The screen's own line end: from the pending column it is a single one.
    io_.access().screen->print("", true);
    return;
  }
  put(number, file, line_end_of(file.kind));
}

void LineWriter::write_spaces(int number, int count) try {
  OpenFile& file = writable(number);
  std::size_t n = spaces_for(file, count);
  if (n == 0) return;
  if (file.backend == Backend::kScreen) {
    // Spaces have no width check: each goes by the screen's own rule.
    io_.access().screen->print_blanks(n);
    return;
  }
  if (file.is_plain_disk() && n <= file.buffer.size() - file.fill) {
    std::memset(file.buffer.data() + file.fill, ' ', n);
    file.fill += n;
    return;
  }
  put(number, file, spaces_of(n));
} catch (RunError& e) {
  e.concern(number);
  throw;
}

void LineWriter::write_text(int number, std::string_view text, bool line_end) try {
  OpenFile& file = writable(number);
  if (file.is_plain_disk() && text.size() + 2 <= file.buffer.size() - file.fill) {
    // The common case: a disk file whose block has room for the line and
    // its CR LF, so no block write can fall inside.
    char* to = file.buffer.data() + file.fill;
    std::memcpy(to, text.data(), text.size());
    to += text.size();
    if (line_end) {
      *to++ = '\r';
      *to++ = '\n';
    }
    file.fill = static_cast<std::size_t>(to - file.buffer.data());
    return;
  }
  if (file.width < kDiskWidth) {
    int column = column_of(file);
    int room = file.width - column;
    if (column > 0 && (text.size() > kLongestFittingText || column > file.width ||
                       room < static_cast<int>(text.size()))) {
      write_line_end(number, file);
    }
  }
  put(number, file, text);
  if (line_end && steps_.table().find(number) == &file) write_line_end(number, file);
} catch (RunError& e) {
  e.concern(number);
  throw;
}

bool LineWriter::apart_from_screen(int number) {
  const OpenFile* file = steps_.table().find(number);
  if (file == nullptr) return false;
  return file->discards || is_ordinary_disk(*file);
}

void LineWriter::write_margin_line_slow(int number, int count, std::string_view text,
                                        bool plain) try {
  OpenFile& file = writable(number);
  std::size_t n = spaces_for(file, count);
  if (file.is_plain_disk() && file.width >= kDiskWidth) {
    // A line across the block's end: the same bytes as the three writes,
    // with the block written where the three would write it.
    put(number, file, spaces_of(n));
    put(number, file, text);
    put(number, file, "\r\n");
    return;
  }
  if (file.backend == Backend::kScreen && io_.access().screen->print_short_line(n, text, plain)) {
    return;
  }
  if (file.backend == Backend::kConsole && !file.is_disk()) {
    // The console acts on its bytes one by one, so the three writes may go
    // as one.
    io_.console_line(n, text);
    return;
  }
  write_spaces(number, count);
  write_text(number, "", false);
  write_text(number, text, true);
} catch (RunError& e) {
  e.concern(number);
  throw;
}

// A close closes and frees the file whatever fails on the way; the
// failure is told after that.
void LineWriter::close_file(int number) try {
  OpenFile* file = steps_.table().find(number);
  // No thread reads a file that is closed.
  if (file != nullptr) file->stretches.reset();
  try {
    if (number == late_.number()) {
      end_late_writes();
      late_.forget();
    }
    if (file == nullptr) return;
    if (file->mode == FileMode::kWriting && (file->is_disk() || file->backend == Backend::kHost)) {
      block_write(number, *file);
    }
  } catch (const RunError&) {
    if (number == late_.number()) late_.forget();
    if (file != nullptr && steps_.table().find(number) == file) {
      if (file->handle >= 0) steps_.fs().close(file->handle);
      steps_.table().release(number);
    }
    throw;
  }
  host::Cause closed = host::Cause::kNone;
  if (file->handle >= 0) closed = steps_.fs().close(file->handle);
  bool char_device = file->char_device;
  steps_.table().release(number);
  if (closed != host::Cause::kNone) throw RunError(write_error(closed, char_device));
} catch (RunError& e) {
  e.concern(number);
  throw;
}

void LineWriter::close_all() {
  std::vector<int> open = steps_.table().bound_numbers();
  for (auto number = open.rbegin(); number != open.rend(); ++number) close_file(*number);
}

void LineWriter::close_files(std::initializer_list<int> numbers) {
  for (auto number = std::rbegin(numbers); number != std::rend(numbers); ++number) {
    close_file(*number);
  }
}

}  // namespace glem2
