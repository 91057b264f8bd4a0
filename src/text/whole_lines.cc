#include "text/whole_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>

#include "base/byte_copy.h"
#include "base/byte_scan.h"
#include "text/clean_line.h"

namespace glem2 {

// Ors in the marks of the bytes from at on; at is a multiple of sixteen, so
// sixteen bytes' marks fall in one word.
void WholeLines::mark(std::size_t at, std::uint64_t control, std::uint64_t glyph) {
  control_[at / 64] |= control << (at % 64);
  glyph_[at / 64] |= glyph << (at % 64);
}

WholeLines::WholeLines(const char* begin, const char* end)
    : bytes_(begin), size_(std::min(static_cast<std::size_t>(end - begin), kMostBytes)) {
  mark_rest();
}

WholeLines::WholeLines(const char* block, std::size_t size, std::size_t at, const Notes& notes)
    : bytes_(block),
      at_(at),
      size_(std::min(size, kMostBytes)),
      notes_(&notes),
      count_(notes.lines_within(size)),
      complete_(notes.complete && count_ == notes.count) {
  if (at != 0) noted_ = 1;
}

bool WholeLines::noted_with(std::optional<std::size_t> spaces) const {
  return notes_ != nullptr && notes_->spaces != Notes::kNoMargin && spaces == notes_->spaces;
}

std::size_t WholeLines::written_end(std::size_t line) const {
  return line == 0 ? 0 : notes_->entries[line - 1].out_end;
}

// The noted lines from the next one up to the one before next, as written.
WholeLines::Written WholeLines::written_up_to(std::size_t next) const {
  std::size_t begin = written_end(noted_);
  return {next - noted_, std::string_view(notes_->out + begin, written_end(next) - begin)};
}

WholeLines::Written WholeLines::noted_written(std::optional<std::size_t> spaces, std::size_t room,
                                              std::size_t over) const {
  if (!noted_with(spaces)) return {};
  // A file that takes any number of bytes, NUL, has room for every line
  // noted: the room is no more than the notes hold, so that the end of it
  // is not carried past the largest count.
  std::size_t room_end = written_end(noted_) + std::min(room, Notes::kMostOut);
  return written_up_to(notes_->longest_clean < over ? first_over_room(room_end)
                                                    : first_over(room_end, over));
}

WholeLines::Written WholeLines::noted_line(std::optional<std::size_t> spaces,
                                           std::size_t over) const {
  if (!noted_with(spaces) || noted_ == count_) return {};
  const Notes::Entry& entry = notes_->entries[noted_];
  if (static_cast<std::size_t>(entry.last_end - entry.first) >= over) return {};
  return written_up_to(noted_ + 1);
}

// The written lines end further on from line to line: the first to end
// past the room is found by halves.
std::size_t WholeLines::first_over_room(std::size_t room_end) const {
  std::size_t low = noted_;
  std::size_t high = count_;
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (notes_->entries[middle].out_end <= room_end) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::size_t WholeLines::first_over(std::size_t room_end, std::size_t over) const {
  std::size_t i = noted_;
  for (; i < count_; ++i) {
    const Notes::Entry& entry = notes_->entries[i];
    if (entry.out_end > room_end ||
        static_cast<std::size_t>(entry.last_end - entry.first) >= over) {
      break;
    }
  }
  return i;
}

void WholeLines::mark_rest() {
  bytes_ += at_;
  size_ -= at_;
  at_ = 0;
  std::fill(std::begin(control_), std::end(control_), 0);
  std::fill(std::begin(glyph_), std::end(glyph_), 0);
  std::size_t at = 0;
#if defined(GLEM2_VECTOR_SCANS)
  for (; at + 64 <= size_; at += 64) {
    const char* from = bytes_ + at;
    std::uint64_t control = 0;
    std::uint64_t space = 0;
    for (unsigned part = 0; part < 64; part += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + part));
      control |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(Control::block(block)))}
                 << part;
      space |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(Space::block(block)))} << part;
    }
    control_[at / 64] = control;
    glyph_[at / 64] = ~space;
  }
  for (; at + 16 <= size_; at += 16) {
    mark(at, mask_at<Control>(bytes_ + at), mask_at<NotSpace>(bytes_ + at));
  }
  if (at != size_ && size_ >= 16) {
    // The last bytes, through the sixteen that end at the end.
    unsigned unseen = static_cast<unsigned>(16 - (size_ - at));
    mark(at, mask_at<Control>(bytes_ + size_ - 16) >> unseen,
         mask_at<NotSpace>(bytes_ + size_ - 16) >> unseen);
    at = size_;
  }
#endif
  for (; at != size_; ++at) {
    auto c = static_cast<unsigned char>(bytes_[at]);
    std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if (Control::byte(c)) control_[at / 64] |= bit;
    if (NotSpace::byte(c)) glyph_[at / 64] |= bit;
  }
  // Every search stops at the end. Bytes past it are no glyphs: the last
  // glyph of a line is looked for only before the line's end.
  std::uint64_t end_bit = std::uint64_t{1} << (size_ % 64);
  control_[size_ / 64] = (control_[size_ / 64] & (end_bit - 1)) | end_bit;
  glyph_[size_ / 64] = (glyph_[size_ / 64] & (end_bit - 1)) | end_bit;
}

std::size_t WholeLines::first_marked(const std::uint64_t* words, std::size_t from) {
  // The 64 marks from from on, from the two words they lie across: the
  // next mark is most often among them, and is found with no loop.
  const unsigned shift = from % 64;
  const std::uint64_t ahead = words[from / 64] >> shift | (words[from / 64 + 1] << 1)
                                                              << (63 - shift);
  if (ahead != 0) return from + static_cast<std::size_t>(__builtin_ctzll(ahead));
  from += 64;
  std::size_t word = from / 64;
  std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) bits = words[++word];
  return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
}

std::size_t WholeLines::last_marked_before(const std::uint64_t* words, std::size_t end) {
  std::size_t word = end / 64;
  std::uint64_t bits = words[word] & ((std::uint64_t{1} << (end % 64)) - 1);
  while (bits == 0) bits = words[--word];
  return word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
}

bool WholeLines::next(Line& line) {
  if (notes_ == nullptr) return next_marked(line);
  if (noted_ < count_) {
    take_noted(line);
    return true;
  }
  if (complete_) return false;
  notes_ = nullptr;
  mark_rest();
  return next_marked(line);
}

void WholeLines::take_noted(Line& line) {
  const Notes::Entry& noted = notes_->entries[noted_];
  Codes codes = LineRun::codes_of(notes_->runs[noted_++]);
  line.raw = std::string_view(bytes_ + at_, noted.stop - at_);
  line.clean = std::string_view(bytes_ + noted.first, noted.last_end - noted.first);
  line.plain = codes == Codes::kNone;
  line.only_tabs = codes != Codes::kAny;
  at_ = noted.stop + 2u;
}

[[gnu::always_inline]] inline bool WholeLines::next_marked(Line& line) {
  const std::size_t start = at_;
  bool plain = true;
  bool only_tabs = true;
  // Most lines hold no code but the CR at their end: the codes that do not
  // end a line are passed one by one.
  std::size_t stop = first_marked(control_, start);
  if (size_ - stop < 2) return false;
  if (bytes_[stop] != '\r') {
    while (stop != size_ && !LineSpecial::byte(static_cast<unsigned char>(bytes_[stop]))) {
      plain = false;
      only_tabs = only_tabs && bytes_[stop] == '\t';
      stop = first_marked(control_, stop + 1);
    }
    if (size_ - stop < 2 || bytes_[stop] != '\r') return false;
  }
  if (bytes_[stop + 1] != '\n') return false;
  std::size_t first = first_marked(glyph_, start);
  std::size_t last_end = stop;
  if (first >= stop) {
    first = stop;
  } else {
    last_end = last_marked_before(glyph_, stop) + 1;
  }
  line.raw = std::string_view(bytes_ + start, stop - start);
  line.clean = std::string_view(bytes_ + first, last_end - first);
  line.plain = plain;
  line.only_tabs = only_tabs;
  at_ = stop + 2;
  return true;
}

// The line across the block's end, where it ends in CR LF within the
// bytes that follow, with nothing in it that stops a line but its CR, and
// not long: as read_line would read it across the two blocks.
bool WholeLines::across(const char* from, const char* block_end, const char* end, Line& line) {
  if (end - block_end > static_cast<std::ptrdiff_t>(kMostBytes)) end = block_end + kMostBytes;
  LineScan scan = scan_line(from, end);
  if (end - scan.stop < 2 || scan.stop[0] != '\r' || scan.stop[1] != '\n') return false;
  if (scan.stop + 2 <= block_end) return false;
  line.raw = std::string_view(from, static_cast<std::size_t>(scan.stop - from));
  line.clean = strip_trailing_spaces(strip_leading_spaces(line.raw));
  line.plain = scan.plain;
  line.only_tabs = false;
  return true;
}

std::size_t WholeLines::note(const char* block, std::size_t size, std::size_t more,
                             std::uint16_t spaces, char* note) {
  // Written in place: the note is the block's slot beside the ring's.
  Notes& notes = *new (note) Notes;
  notes.spaces = spaces;
  WholeLines lines(block, block + size);
  Line line;
  std::size_t out = 0;
  std::size_t count = 0;
  auto add = [&]() __attribute__((always_inline)) {
    std::size_t written = spaces == Notes::kNoMargin ? 0 : spaces + line.clean.size() + 2;
    if (count == Notes::kMostLines || out + written > Notes::kMostOut) return false;
    if (written != 0) {
      out += put_margin_line(notes.out + out, spaces, line.clean.data(), line.clean.size());
    }
    auto offset = [&](const char* at) { return static_cast<std::uint16_t>(at - block); };
    Notes::Entry& entry = notes.entries[count];
    entry.stop = offset(line.raw.data() + line.raw.size());
    entry.first = offset(line.clean.data());
    entry.last_end = offset(line.clean.data() + line.clean.size());
    entry.out_end = static_cast<std::uint16_t>(out);
    notes.runs[count++] = LineRun::entry(line.raw.size(), line.codes());
    if (line.clean.size() > notes.longest_clean) {
      notes.longest_clean = static_cast<std::uint16_t>(line.clean.size());
    }
    return true;
  };
  notes.complete = true;
  while (lines.next_marked(line)) {
    if (!add()) {
      notes.complete = false;
      break;
    }
  }
  // The line across the end, where the bytes after the block were read
  // with it: its note then ends the block's.
  if (notes.complete && more != 0 &&
      across(block + lines.at_, block + size, block + size + more, line)) {
    add();
  }
  notes.count = static_cast<std::uint16_t>(count);
  return offsetof(Notes, out) + out;
}

}  // namespace glem2
