#include "run/line_effects.h"

#include <algorithm>
#include <cstring>

#include "base/byte_copy.h"
#include "base/run_error.h"
#include "screen/screens.h"

namespace glem2 {

void LineEffects::show_now(std::string_view raw, bool plain) {
  glem2::show_raw_line(screen_, raw, plain);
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
}

bool LineEffects::shown_apart(const LineRun& lines, std::uint64_t blocks) {
  seal();
  if (!defer_runs_ && shows_now(blocks)) {
    glem2::show_raw_lines(screen_, lines);
    return true;
  }
  run_begin_ = lines.bytes;
  run_blocks_ = blocks;
  return false;
}

// The record: the count, the entries, then the bytes from the first line's
// start to the last one's end, CR LF between them.
void LineEffects::seal_run() {
  if (shows_now(run_blocks_)) {
    LineRun run{run_begin_, reinterpret_cast<const char*>(run_entries_), run_count_};
    run_count_ = 0;
    glem2::show_raw_lines(screen_, run);
    return;
  }
  auto count = static_cast<std::uint16_t>(run_count_);
  auto span = static_cast<std::size_t>(run_end_ - run_begin_);
  std::size_t size = sizeof count + run_count_ * sizeof run_entries_[0] + span;
  char* to = reserve(run_blocks_, Kind::kRawLines, size);
  std::memcpy(to, &count, sizeof count);
  std::memcpy(to + sizeof count, run_entries_, run_count_ * sizeof run_entries_[0]);
  std::memcpy(to + sizeof count + run_count_ * sizeof run_entries_[0], run_begin_, span);
  run_count_ = 0;
  if (kept_ - from_ >= kMostBytes) catch_up();
}

void LineEffects::keep(Kind kind, std::string_view raw) {
  char* to = reserve(writer_.late().handed(), kind, raw.size());
  copy_bytes(to, raw.data(), raw.size());
  // Too much kept: the writer is waited for, which shows it all.
  if (kept_ - from_ >= kMostBytes) catch_up();
}

char* LineEffects::reserve(std::uint64_t blocks, Kind kind, std::size_t size) {
  if (groups_.size() == first_group_ || groups_.back().blocks != blocks) {
    groups_.push_back({blocks, kept_});
  }
  std::size_t need = kept_ + sizeof(Header) + size;
  if (need > capacity_) {
    std::size_t capacity = std::max(need, capacity_ * 2 + 4096);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (kept_ != 0) std::memcpy(bigger.get(), bytes_.get(), kept_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }
  Header header{static_cast<std::uint32_t>(size), kind};
  std::memcpy(bytes_.get() + kept_, &header, sizeof header);
  char* at = bytes_.get() + kept_ + sizeof header;
  kept_ = need;
  return at;
}

void LineEffects::apply(Kind kind, std::string_view raw) {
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
  LineRun run;
  run.entries = record.data() + sizeof count;
  run.bytes = run.entries + count * sizeof count;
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
    apply_through(*failed);
    forget_kept();
    applied_ = 0;
    return;
  }
  applied_ = writer_.late().written();
  apply_through(writer_.late().writing_behind() ? applied_ : UINT64_MAX);
}

void LineEffects::catch_up() {
  seal();
  try {
    writer_.wait_for_late_writes();
  } catch (const RunError&) {
    follow();
    throw;
  }
  follow();
}

void LineEffects::catch_up_for_break() {
  if (!cut_short_) catch_up();
}

}  // namespace glem2
