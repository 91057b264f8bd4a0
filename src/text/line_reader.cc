/*
 * Reads text files line by line out of a block buffer. read_line first tries to lend a view of a
 * line that lies whole in the block, and otherwise gathers the line through read_char, which
 * refills the buffer at block ends. Passes over many lines go other ways: whole_lines and
 * take_lent_line work on what is buffered, while read_stretches hands the reading to a
 * StretchLines until end_stretches takes it back. They meet in three fields of the file: index is
 * the next unread byte, fill the end of the buffered ones, and read_through the file offset just
 * past those.
 */
#include "text/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_copy.h"
#include "base/byte_scan.h"
#include "base/checkpoint.h"
#include "base/run_error.h"
#include "host/made_or_none.h"
#include "text/clean_line.h"
#include "text/host_errors.h"

namespace glem2 {
namespace {

constexpr int kEndOfData = -1;
constexpr char kCtrlZ = 26;

void store(std::string& line, char c) {
  line += c;
  // Tested after the byte is added, so 32766 bytes pass and the 32767th raises, already consumed.
  if (line.size() >= kLongestText) throw RunError(err::kIllegalFunctionCall);
}

}  // namespace

std::unique_ptr<OpenFile> LineReader::open_disk_file(const std::string& normalized_name) {
  HostTarget target = steps_.resolve(normalized_name, typed_name_);
  if (target.reserved) {
    return open_reserved(*target.reserved, normalized_name, FileMode::kReading, steps_,
                         io_.access());
  }
  if (target.empty_name) throw RunError(open_for_reading_error(host::Cause::kNotFound));
  host::Opened opened = steps_.fs().open_read(target.path);
  if (opened.handle < 0) {
    throw RunError(open_for_reading_error(opened.cause), opened.host_error);
  }
  std::unique_ptr<OpenFile> file =
      steps_.set_up_disk_file(opened.handle, normalized_name, FileMode::kReading);
  // The terminal the keys come from has one reader: the keyboard, which
  // acts on the break, pause and echo keys and hands on every other byte.
  host::Keyboard* keyboard = io_.access().keyboard;
  if (file->char_device && keyboard != nullptr && keyboard->present() &&
      steps_.fs().is_controlling_terminal(file->handle)) {
    file->backend = Backend::kKeyboard;
  }
  return file;
}

void LineReader::open_for_reading(std::string_view name, int number) {
  open_numbered(name, number, FileMode::kReading, steps_, io_.access(),
                [this](const std::string& normalized) { return open_disk_file(normalized); });
}

void LineReader::note_whole_lines(int number, std::uint16_t spaces) {
  OpenFile& file = steps_.table().get(number);
  // Leaving here is no failure: without notes, whole_lines works from the bytes themselves.
  if (file.mode != FileMode::kReading || !file.is_plain_disk() ||
      file.buffer.size() > WholeLines::kMostBytes) {
    return;
  }
  file.noting = true;
  steps_.fs().note_blocks(
      file.handle,
      [spaces](const char* bytes, std::size_t size, std::size_t more, char* note) {
        return WholeLines::note(bytes, size, more, spaces, note);
      },
      sizeof(WholeLines::Notes));
}

bool LineReader::may_read_stretches(int number) {
  const OpenFile& file = steps_.table().get(number);
  return file.mode == FileMode::kReading && !file.end_of_data && never_waits(number);
}

StretchLines* LineReader::read_stretches(int number, std::size_t spaces, std::size_t over,
                                         std::size_t workers, bool counted) {
  OpenFile& file = steps_.table().get(number);
  // The file offset of the next unread byte: read_through counts all that was buffered, so the
  // unread rest comes off. With 4096 read through, fill 4096 and index 100, that is 4096 - 3996 =
  // 100.
  std::uint64_t stands = file.read_through - (file.fill - file.index);
  file.stretches = host::made_or_none<StretchLines>(steps_.fs(), file.handle, stands, spaces, over,
                                                    workers, false, counted);
  // Stays false when no stretches could be made, so the file is then read on from the handle's
  // position as before.
  if (file.stretches) file.positioned = true;
  return file.stretches.get();
}

void LineReader::end_stretches(int number) {
  OpenFile& file = steps_.table().get(number);
  if (!file.stretches) return;
  // Lines taken from the stretches never passed through gather, so the carriage return is recorded
  // here.
  if (file.stretches->taken() != 0) saw_carriage_return_ = true;
  // Has to come before the reset, which destroys the stretches. Emptying the buffer below makes
  // the next read_char fill it from this offset.
  file.read_through = file.stretches->resume();
  file.stretches.reset();
  file.fill = 0;
  file.index = 0;
  file.data = file.buffer.data();
  file.lent = host::FileSystem::Lent{file.data};
}

void LineReader::read_in_order(int number) {
  OpenFile& file = steps_.table().get(number);
  if (!file.positioned) return;
  // The handle goes to the end of what is buffered, not to index: the unread bytes in the buffer
  // are still used, and the next block read follows straight on them.
  if (steps_.fs().seek(file.handle, file.read_through) != host::Cause::kNone) {
    throw RunError(read_error(host::Cause::kOther, file.char_device)).concern(number);
  }
  file.positioned = false;
}

bool LineReader::worth_writing_behind(int number) {
  const OpenFile& file = steps_.table().get(number);
  return never_waits(number) && host::worth_a_thread(steps_.fs().file_size(file.handle));
}

bool LineReader::never_waits(int number) {
  const OpenFile& file = steps_.table().get(number);
  return file.is_plain_disk() && steps_.fs().is_ordinary_file(file.handle);
}

void LineReader::fill_buffer(OpenFile& file) {
  host::Transfer got;
  if (file.positioned) {
    got =
        steps_.fs().read_at(file.handle, file.buffer.data(), file.buffer.size(), file.read_through);
    // This read put its bytes into the file's own buffer, so data and lent must point there again,
    // whatever they pointed at before.
    file.data = file.buffer.data();
    file.lent = host::FileSystem::Lent{file.data};
  } else {
    got = io_.read_block(file);
  }
  file.read_through += got.count;
  if (got.cause != host::Cause::kNone) throw RunError(read_error(got.cause, file.char_device));
  file.fill = got.count;
  file.index = 0;
  // No bytes and no failure mean the end. The flag lasts, so a later read_char returns at once
  // without asking the host again.
  if (got.count == 0) file.end_of_data = true;
}

int LineReader::read_char(OpenFile& file) {
  if (file.end_of_data) return kEndOfData;
  if (file.index >= file.fill) {
    // A line may never end (a device of NULs): its requests are acted on
    // at each block.
    checkpoint();
    fill_buffer(file);
    if (file.end_of_data) return kEndOfData;
  }
  auto c = static_cast<unsigned char>(file.data[file.index]);
  // On a character device, or where the file is not on disk, Ctrl-Z is passed on as data.
  if (c == kCtrlZ && !file.char_device && file.is_disk()) {
    // The Ctrl-Z stays where it is: every later read meets it again.
    file.end_of_data = true;
    return kEndOfData;
  }
  ++file.index;
  return c;
}

// Adds bytes to line, starting with c, up to the end of data or a carriage return that does not
// directly follow a line feed. A return straight after a line feed is text: "A\n\rB\r\n" gives the
// one line "A\n\rB".
void LineReader::gather(OpenFile& file, int c, std::string& line) {
  bool after_line_feeds = false;
  while (c != kEndOfData) {
    saw_carriage_return_ |= c == '\r';
    saw_line_feed_ |= c == '\n';
    if (c == '\r' && !after_line_feeds) {
      // Off disk the line is done without a look at the next byte, since asking for it could wait
      // for input that has not come.
      if (!file.is_disk()) return;
      int next = read_char(file);
      // read_char has just moved index past next, even if it refilled the buffer for it, so one
      // step back is always within the block. At kEndOfData index did not move and must stay.
      if (next != '\n' && next != kEndOfData) --file.index;  // handed back
      return;
    }
    after_line_feeds = c == '\n';
    // A NUL is left out of the text, yet it has cleared after_line_feeds like any other byte.
    if (c != 0) store(line, static_cast<char>(c));
    // The plain bytes up to the next special one go in at once.
    if (file.index < file.fill && !file.end_of_data && !after_line_feeds) {
      const char* start = file.data + file.index;
      const char* end = file.data + file.fill;
      const char* stop = find_first<LineSpecial>(start, end);
      std::size_t plain = static_cast<std::size_t>(stop - start);
      if (line.size() + plain >= kLongestText) {
        // Passes just the bytes that bring the line to the limit, as store would have done one at
        // a time: with 32760 in the line and a run of 10, index moves on by 7.
        file.index += kLongestText - line.size();
        throw RunError(err::kIllegalFunctionCall);
      }
      line.append(start, plain);
      file.index += plain;
    }
    c = read_char(file);
  }
}

bool LineReader::take_whole_line(OpenFile& file, std::string_view& line) {
  if (file.end_of_data || file.char_device || !file.is_disk()) return false;
  const char* start = file.data + file.index;
  const char* end = file.data + file.fill;
  LineScan scan = scan_line(start, end);
  last_line_plain_ = scan.plain;
  const char* stop = scan.stop;
  // The size test keeps stop[1] within the block. A CR that is the block's last byte may have its
  // LF in the next one, and another special byte needs gather's rules, so both are left to the
  // slow way.
  if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n') return false;
  auto length = static_cast<std::size_t>(stop - start);
  // Left for gather, which raises the error for a line this long.
  if (length >= kLongestText) return false;
  saw_carriage_return_ = true;
  line = std::string_view(start, length);
  file.index += length + 2;
  return true;
}

bool LineReader::take_lent_line(int number, WholeLines::Line& line) {
  OpenFile& file = steps_.table().get(number);
  if (file.mode != FileMode::kReading || !take_whole_line(file, line.raw)) return false;
  line.clean = strip_trailing_spaces(strip_leading_spaces(line.raw));
  line.plain = last_line_plain_;
  line.only_tabs = false;
  return true;
}

// The notes of the block where the reading stands, and the place in it,
// where whole_lines takes them.
const WholeLines::Notes* LineReader::notes_here(const OpenFile& file, std::size_t& start,
                                                std::size_t& at) {
  std::size_t block = file.index / kBlockSize;
  const WholeLines::Notes* notes = file.notes_of(block);
  if (notes == nullptr) return nullptr;
  start = block * kBlockSize;
  at = file.index - start;
  if (at == 0) return notes;
  // Inside a block the notes fit at one place only, just past the CR LF of the first noted line:
  // if it stops at 10, the reading must stand at 12.
  return notes->count != 0 && at == notes->entries[0].stop + 2u ? notes : nullptr;
}

bool LineReader::stands_at_notes(int number) {
  OpenFile& file = steps_.table().get(number);
  if (file.mode != FileMode::kReading || file.end_of_data) return false;
  std::size_t start;
  std::size_t at;
  const WholeLines::Notes* notes = notes_here(file, start, at);
  // Past the first noted line that one is used up, so a second must lie within the bytes read.
  return notes != nullptr && notes->lines_within(file.fill - start) > (at == 0 ? 0u : 1u);
}

WholeLines LineReader::whole_lines(int number) {
  OpenFile& file = steps_.table().get(number);
  if (file.mode != FileMode::kReading || file.end_of_data || file.char_device || !file.is_disk()) {
    return {};
  }
  // No line of a block comes near the longest a line may be.
  static_assert(kBlockSize < kLongestText);
  // The blocks of a read lie one after the other, each with its notes;
  // the next block's come near while the run works on this one's.
  std::size_t block = file.index / kBlockSize;
  if (block + 1 < file.lent.blocks) {
    std::size_t size;
    if (const char* next = file.lent.note_of(block + 1, size)) prefetch_bytes(next, size);
    prefetch_bytes(file.data + (block + 1) * kBlockSize, kBlockSize);
  }
  std::size_t start;
  std::size_t at;
  if (const WholeLines::Notes* notes = notes_here(file, start, at)) {
    return WholeLines(file.data + start, file.fill - start, at, *notes);
  }
  // Up to the block's end only, so that the next block's notes take on
  // from the line across it.
  std::size_t end = std::min(file.fill, (block + 1) * kBlockSize);
  return WholeLines(file.data + file.index, file.data + end);
}

// The try spans the whole body, so a RunError from any step, the table's lookup included, leaves
// with the file number attached.
std::string_view LineReader::read_line(int number, std::string& line) try {
  OpenFile& file = steps_.table().get(number);
  if (file.mode != FileMode::kReading) throw RunError(err::kInputPastEnd);
  // Most lines lie whole in the block, up to their CR LF.
  std::string_view whole;
  if (take_whole_line(file, whole)) return whole;
  line.clear();
  try {
    int first = read_char(file);
    // Only an end met before the first byte raises. Once a byte was read, even a NUL that is then
    // dropped, the end of data closes a line, which may be empty.
    if (first == kEndOfData) throw RunError(err::kInputPastEnd);
    gather(file, first, line);
  } catch (const std::bad_alloc&) {
    throw RunError(err::kOutOfStringSpace);
  }
  // A gathered line was not judged by scan_line, so it is searched for control characters here.
  last_line_plain_ =
      find_first<Control>(line.data(), line.data() + line.size()) == line.data() + line.size();
  return line;
} catch (RunError& e) {
  e.concern(number);
  throw;
}

}  // namespace glem2
