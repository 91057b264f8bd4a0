#include "run/line_effects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/byte_copy.h"
#include "base/run_error.h"
#include "host/made_or_none.h"
#include "screen/screens.h"

namespace glem2 {

LineEffects::~LineEffects() {
  if (!apart_) return;
  set_attention_gate(nullptr);
  // What is known written may still be printed; nothing is echoed apart.
  if (!screen_.echo_on()) held_->release_through(written_bound(), false);
  apart_.reset();
}

void LineEffects::show_apart() {
  if (apart_) return;
  apart_ = host::made_or_none<host::RecordsBehind>(
      [this](const char* bytes, std::size_t size) { apply_packed(bytes, size); });
  // Without it, the run shows its lines itself.
  if (!apart_) return;
  held_ = std::make_unique<HeldRecords>(
      *apart_, [this](const char* bytes, std::size_t size) { apply_packed_here(bytes, size); });
  set_attention_gate(this);
}

// The effects handed over lie one after the other in the record, each a
// header and its raw line or run, as they are kept.
void LineEffects::apply_packed(const char* bytes, std::size_t size) {
  try {
    apply_packed_here(bytes, size);
  } catch (...) {
    if (!apart_failure_) apart_failure_ = std::current_exception();
  }
}

void LineEffects::apply_packed_here(const char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    Header header;
    std::memcpy(&header, bytes + at, sizeof header);
    apply_here(header.kind, std::string_view(bytes + at + sizeof header, header.length));
    at += sizeof header + header.length;
  }
}

// The records held to be printed apart came before the request, and hold
// only the lines that show while nothing is echoed: before the echo goes on
// or off they are printed as they were made, once the writer has come to
// them. The run's own checkpoints have caught up already; a line read a
// block at a time meets requests at each block.
void LineEffects::before_requests() {
  if ((g_attention.load(std::memory_order_relaxed) & attention::kPrinterToggle) != 0 && holding()) {
    writer_.wait_for_late_writes();
  }
  settle();
}

void LineEffects::settle() {
  if (!apart_) return;
  release_held(written_bound());
  apart_->settle();
  if (apart_failure_) std::rethrow_exception(std::exchange(apart_failure_, nullptr));
}

// While an echo is on, the run shows the held records itself, once what
// went before them is printed; a break that rises meanwhile leaves the rest
// unshown.
void LineEffects::release_held(std::uint64_t blocks, std::optional<std::uint64_t> failed,
                               bool full_only) {
  if (!holding()) return;
  const bool here = screen_.echo_on();
  if (here) {
    apart_->settle();
    cut_short_ = true;
  }
  if (failed) {
    held_->release_before_failure(*failed, here);
  } else if (full_only) {
    held_->release_full_through(blocks, here);
  } else {
    held_->release_through(blocks, here);
  }
  cut_short_ = false;
}

bool LineEffects::goes_apart(Kind kind, std::size_t size) const {
  return apart_ && kind != Kind::kLengthWarning &&
         sizeof(Header) + size <= host::RecordsBehind::kMostBytes && !screen_.echo_on();
}

char* LineEffects::apart_room(Kind kind, std::size_t size, std::uint64_t blocks) {
  if (!goes_apart(kind, size)) return nullptr;
  std::size_t need = sizeof(Header) + size;
  char* to = held_->room(blocks, need);
  if (to == nullptr) {
    // As many records held as may be: those known written go, or else the
    // writer is waited for.
    release_held(written_bound());
    to = held_->room(blocks, need);
  }
  if (to == nullptr) {
    catch_up();
    to = held_->room(blocks, need);
  }
  Header header{static_cast<std::uint32_t>(size), kind};
  std::memcpy(to, &header, sizeof header);
  return to + sizeof header;
}

void LineEffects::show_now(std::string_view raw, bool plain) {
  apply(plain ? Kind::kPlainRawLine : Kind::kRawLine, raw);
}

// A run's effect, kept or handed over: the count, with kCellsFollow where
// the lines' cells are known, the entries, the cells, then the bytes from
// the first line's start to the last one's end, CR LF between them.
std::size_t LineEffects::run_record_size(const LineRun& run, const char* end) {
  return sizeof(std::uint16_t) * (1 + run.count) + (run.cells != nullptr ? run.count : 0) +
         static_cast<std::size_t>(end - run.bytes);
}

void LineEffects::write_run_record(char* to, const LineRun& run, const char* end) {
  auto count = static_cast<std::uint16_t>(run.count | (run.cells != nullptr ? kCellsFollow : 0));
  std::memcpy(to, &count, sizeof count);
  to += sizeof count;
  std::memcpy(to, run.entries, run.count * sizeof count);
  to += run.count * sizeof count;
  if (run.cells != nullptr) {
    std::memcpy(to, run.cells, run.count);
    to += run.count;
  }
  std::memcpy(to, run.bytes, static_cast<std::size_t>(end - run.bytes));
}

// A record that goes apart holds the lines the screen may show alone: what
// it shows of the others, later lines of the run cover, and nothing echoes
// them while records go apart (a request that turns the echo on waits for
// every record held before it to be printed).
void LineEffects::pick_shown_lines(const LineRun& run, const char* end, ShownLines& shown) const {
  shown.count = screen_.lines_that_show(run, shown.lines);
  if (shown.count == run.count) {
    shown.size = run_record_size(run, end);
    return;
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < shown.count; ++i) {
    bytes += LineRun::size_of(run.entry_at(shown.lines[i])) + 2;
  }
  shown.size = (sizeof(std::uint16_t) + 1) * shown.count + sizeof(std::uint16_t) + bytes - 2;
}

// The record of the lines shown, as write_run_record writes a run of them
// alone; a line is picked only where its cells are known.
void LineEffects::write_shown_record(char* to, const LineRun& run, const char* end,
                                     const ShownLines& shown) {
  if (shown.count == run.count) {
    write_run_record(to, run, end);
    return;
  }
  auto count = static_cast<std::uint16_t>(shown.count | kCellsFollow);
  std::memcpy(to, &count, sizeof count);
  char* entries = to + sizeof count;
  char* cells = entries + shown.count * sizeof count;
  char* bytes = cells + shown.count;
  // Where each line starts, then the lines shown, the last first.
  const char* starts[LineRun::kMostLines];
  const char* at = run.bytes;
  for (std::size_t line = 0; line < run.count; ++line) {
    starts[line] = at;
    at += LineRun::size_of(run.entry_at(line)) + 2;
  }
  for (std::size_t i = shown.count; i-- > 0;) {
    const std::size_t line = shown.lines[i];
    std::uint16_t entry = run.entry_at(line);
    std::memcpy(entries, &entry, sizeof entry);
    entries += sizeof entry;
    *cells++ = static_cast<char>(run.cells[line]);
    std::size_t size = LineRun::size_of(entry);
    copy_bytes(bytes, starts[line], size);
    bytes += size;
    if (i != 0) {
      std::memcpy(bytes, "\r\n", 2);
      bytes += 2;
    }
  }
}

void LineEffects::show_run(const LineRun& run, const char* end, std::uint64_t blocks) {
  ShownLines shown;
  pick_shown_lines(run, end, shown);
  char* to = apart_room(Kind::kRawLines, shown.size, blocks);
  if (to == nullptr) {
    settle();
    glem2::show_raw_lines(screen_, run);
    return;
  }
  write_shown_record(to, run, end, shown);
}

void LineEffects::show_length_warning() {
  seal();
  if (shows_now(writer_.late().handed())) {
    apply(Kind::kLengthWarning, {});
    return;
  }
  keep(Kind::kLengthWarning, {});
}

// After a seal: no run is open.
void LineEffects::start_run(std::string_view raw, Codes codes, std::uint64_t blocks) {
  if (raw.size() > LineRun::kLengthBits) {
    keep(codes == Codes::kNone ? Kind::kPlainRawLine : Kind::kRawLine, raw);
    return;
  }
  run_begin_ = raw.data();
  run_end_ = raw.data() + raw.size();
  run_blocks_ = blocks;
  run_entries_[0] = LineRun::entry(raw.size(), codes);
  run_count_ = 1;
  run_has_cells_ = false;
}

bool LineEffects::shown_apart(const LineRun& lines, const char* end, std::uint64_t blocks) {
  seal();
  if (!defer_runs_ && shows_now(blocks)) {
    show_run(lines, end, blocks);
    return true;
  }
  run_begin_ = lines.bytes;
  run_blocks_ = blocks;
  run_has_cells_ = lines.cells != nullptr;
  // The run's bytes, or the lines of it that show, are copied at its seal,
  // from another core's cache: they are asked for now, while it grows.
  for (const char* at = lines.bytes; at < end; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(end - 1);
  return false;
}

// Effects that go apart are held among the records to be printed while the
// run keeps none itself; the others, and all once the run keeps one, are
// kept by the run, to show after whatever is held.
void LineEffects::seal_run() {
  LineRun run{run_begin_, reinterpret_cast<const char*>(run_entries_), run_count_,
              run_has_cells_ ? run_cells_ : nullptr};
  run_count_ = 0;
  const std::size_t size = run_record_size(run, run_end_);
  if (kept_ == 0 && goes_apart(Kind::kRawLines, size)) {
    ShownLines shown;
    pick_shown_lines(run, run_end_, shown);
    write_shown_record(apart_room(Kind::kRawLines, shown.size, run_blocks_), run, run_end_, shown);
    return;
  }
  release_held(written_bound());
  if (shows_now(run_blocks_)) {
    show_run(run, run_end_, run_blocks_);
    return;
  }
  char* to = reserve(run_blocks_, Kind::kRawLines, size);
  if (to == nullptr) {
    // No room to keep the run: once the writer has come that far, it
    // shows now.
    catch_up_kept();
    show_run(run, run_end_, run_blocks_);
    return;
  }
  write_run_record(to, run, run_end_);
  if (kept_ - from_ >= kMostBytes) catch_up();
}

void LineEffects::keep(Kind kind, std::string_view raw) {
  const std::uint64_t blocks = writer_.late().handed();
  if (kept_ == 0 && goes_apart(kind, raw.size())) {
    copy_bytes(apart_room(kind, raw.size(), blocks), raw.data(), raw.size());
    return;
  }
  // What is held and known written goes first: the effect may show now.
  if (holding()) {
    release_held(written_bound());
    if (shows_now(blocks)) {
      apply(kind, raw);
      return;
    }
  }
  char* to = reserve(blocks, kind, raw.size());
  if (to == nullptr) {
    catch_up_kept();
    apply(kind, raw);
    return;
  }
  copy_bytes(to, raw.data(), raw.size());
  // Too much kept: the writer is waited for, which shows it all.
  if (kept_ - from_ >= kMostBytes) catch_up();
}

// Where memory runs out, nothing of the effect is kept: none.
char* LineEffects::reserve(std::uint64_t blocks, Kind kind, std::size_t size) try {
  std::size_t need = kept_ + sizeof(Header) + size;
  if (need > capacity_) {
    std::size_t capacity = std::max(need, capacity_ * 2 + 4096);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (kept_ != 0) std::memcpy(bigger.get(), bytes_.get(), kept_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }
  if (groups_.size() == first_group_ || groups_.back().blocks != blocks) {
    groups_.push_back({blocks, kept_});
  }
  Header header{static_cast<std::uint32_t>(size), kind};
  std::memcpy(bytes_.get() + kept_, &header, sizeof header);
  char* at = bytes_.get() + kept_ + sizeof header;
  kept_ = need;
  return at;
} catch (const std::bad_alloc&) {
  return nullptr;
}

// What shows now goes apart before anything held, or with what was kept
// and now shows: it is held with the first blocks.
void LineEffects::apply(Kind kind, std::string_view raw) {
  if (char* to = apart_room(kind, raw.size(), 0)) {
    std::memcpy(to, raw.data(), raw.size());
    return;
  }
  settle();
  apply_here(kind, raw);
}

void LineEffects::apply_here(Kind kind, std::string_view raw) {
  switch (kind) {
    case Kind::kRawLine:
    case Kind::kPlainRawLine:
      glem2::show_raw_line(screen_, raw, kind == Kind::kPlainRawLine);
      break;
    case Kind::kLengthWarning:
      screen_.bell();
      glem2::show_length_warning(screen_);
      break;
    case Kind::kRawLines:
      apply_run(raw);
      break;
  }
}

void LineEffects::apply_run(std::string_view record) {
  std::uint16_t count;
  std::memcpy(&count, record.data(), sizeof count);
  const bool cells = (count & kCellsFollow) != 0;
  count = static_cast<std::uint16_t>(count & ~kCellsFollow);
  LineRun run;
  run.entries = record.data() + sizeof count;
  run.bytes = run.entries + count * sizeof count;
  if (cells) {
    run.cells = reinterpret_cast<const std::uint8_t*>(run.bytes);
    run.bytes += count;
  }
  run.count = count;
  glem2::show_raw_lines(screen_, run);
}

void LineEffects::apply_through(std::uint64_t blocks) {
  // An effect counts as shown before it is shown: a break that rises while
  // it is shown leaves the kept effects whole, and the rest unshown.
  cut_short_ = true;
  while (first_group_ < groups_.size() && groups_[first_group_].blocks <= blocks) {
    ++first_group_;
    std::size_t end = first_group_ < groups_.size() ? groups_[first_group_].at : kept_;
    while (from_ < end) {
      Header header;
      std::memcpy(&header, bytes_.get() + from_, sizeof header);
      std::string_view raw(bytes_.get() + from_ + sizeof header, header.length);
      from_ += sizeof header + header.length;
      apply(header.kind, raw);
    }
  }
  cut_short_ = false;
  if (first_group_ == groups_.size()) {
    forget_kept();
  } else if (from_ >= kCompactFrom && from_ * 2 >= kept_) {
    compact();
  }
}

// A writer that stays behind never lets the buffer empty: what has been
// applied goes once it is half of the buffer, so that the buffer stays
// about twice what the writer leaves kept, and its pages few.
void LineEffects::compact() {
  std::memmove(bytes_.get(), bytes_.get() + from_, kept_ - from_);
  groups_.erase(groups_.begin(), groups_.begin() + static_cast<std::ptrdiff_t>(first_group_));
  first_group_ = 0;
  // The first group may have been applied in part.
  for (Group& group : groups_) group.at = group.at >= from_ ? group.at - from_ : 0;
  kept_ -= from_;
  from_ = 0;
}

void LineEffects::forget_kept() {
  groups_.clear();
  first_group_ = 0;
  kept_ = 0;
  from_ = 0;
}

void LineEffects::follow_slow() {
  seal();
  if (std::optional<std::uint64_t> failed = writer_.late().take_failure()) {
    // What came after the block never happened: the run stops at its write.
    release_held(*failed, failed);
    apply_through(*failed);
    forget_kept();
    applied_ = 0;
    return;
  }
  applied_ = writer_.late().written();
  // What the run kept came after all that is held, which goes whole.
  release_held(written_bound(), std::nullopt, kept_ == 0);
  if (!holding()) apply_through(written_bound());
}

void LineEffects::catch_up() {
  seal();
  catch_up_kept();
}

void LineEffects::catch_up_kept() {
  try {
    writer_.wait_for_late_writes();
  } catch (const RunError&) {
    follow();
    settle();
    throw;
  }
  follow_slow();
  settle();
}

void LineEffects::catch_up_for_break() {
  if (!cut_short_) catch_up();
  settle();
}

}  // namespace glem2
